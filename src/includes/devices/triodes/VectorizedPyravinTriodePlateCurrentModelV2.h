#pragma once

#include "devices/triodes/VectorizedPyravinTriodePlateCurrentLanes.h"

namespace Pyravin
{

/** Lane record of the framework plate model without its Vgk^2 term. */
struct PyravinTriodePlateCurrentModelV2Parameters
{
    double mu;             // coefficient of Vgk
    double perveanceSlope; // coefficient of Vgk in the perveance
    double plateKnee;      // V
    double perveance;      // perveance at Vgk = 0
    double offset;         // V
};

/**
    Four lanes of the framework's plate-current model with a linear effective voltage,
    q = mu * Vgk + offset + Vpk, evaluated with packed arithmetic and one packed square
    root per half, without branches.
*/
template <typename T, InstructionSet Set>
class VectorizedPyravinTriodePlateCurrentModelV2
    : public VectorizedPyravinTriodePlateCurrentLanes<T, Set, PyravinTriodePlateCurrentModelV2Parameters,
                                                      false>
{
    using Lanes =
        VectorizedPyravinTriodePlateCurrentLanes<T, Set, PyravinTriodePlateCurrentModelV2Parameters, false>;

public:
    using Lanes::Lanes;
};

} // namespace Pyravin
