#pragma once

#include "devices/triodes/PyravinTriodePlateCurrentModel.h"
#include "devices/triodes/VectorizedPyravinTriodePlateCurrentLanes.h"

namespace Pyravin
{

/**
    Four lanes of the framework's plate-current model (PyravinTriodePlateCurrentModel)
    including its Vgk^2 term, evaluated with packed arithmetic and one packed square
    root per half, without branches.
*/
template <typename T, InstructionSet Set>
class VectorizedPyravinTriodePlateCurrentModel
    : public VectorizedPyravinTriodePlateCurrentLanes<T, Set, PyravinTriodePlateCurrentModelParameters, true>
{
    using Lanes =
        VectorizedPyravinTriodePlateCurrentLanes<T, Set, PyravinTriodePlateCurrentModelParameters, true>;

public:
    using Lanes::Lanes;
};

} // namespace Pyravin
