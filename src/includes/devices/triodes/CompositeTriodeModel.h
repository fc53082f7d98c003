#pragma once

#include "devices/triodes/TriodeGridCurrentModel.h"
#include "devices/triodes/TriodePlateCurrentModel.h"
#include "devices/triodes/VectorizedTriodeModel.h"

namespace Pyravin
{

/**
    The models of one triode for a scalar solver: its grid-current and plate-current laws and the
    small-signal record carried with them. Non-owning; the models live as long as the program.
*/
struct CompositeTriodeModel
{
    const TriodeGridCurrentModel& gridCurrentModel;
    const TriodePlateCurrentModel& plateCurrentModel;
    TriodeComponents components;
};

} // namespace Pyravin
