#pragma once

#include "devices/triodes/VectorizedTriodeGridCurrentModel.h"
#include "devices/triodes/VectorizedTriodePlateCurrentModel.h"

namespace Pyravin
{

/** Small-signal values a triode model set carries beside its current models (ohm, F). */
struct TriodeComponents
{
    double plateResistance;
    double gridCathodeCapacitance;
    double gridPlateCapacitance;
    double plateCathodeCapacitance;
};

/**
    The current models of one triode position of a four-lane solver: lane k of each model
    serves stage k. Non-owning; the models live as long as the program.
*/
template <typename T, InstructionSet Set>
struct VectorizedTriodeModel
{
    const VectorizedTriodeGridCurrentModel<T, Set>* gridCurrentModel;
    const VectorizedTriodePlateCurrentModel<T, Set>* plateCurrentModel;
    TriodeComponents components[PackedType<T, Set>::numLanes];
};

} // namespace Pyravin
