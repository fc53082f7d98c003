#pragma once

#include "devices/triodes/VectorizedTriodePlateCurrentModel.h"

#include <limits>

namespace PyravinTest
{

/**
    Wraps a four-lane plate model, counting its evaluations and answering NaN currents while poisoned. A
    solver given it cannot recognise the wrapped model's type, so it runs through the model interfaces.
*/
class CountingPlateModel
    : public Pyravin::VectorizedTriodePlateCurrentModel<double, Pyravin::InstructionSet::SSE2Pair>
{
public:
    explicit CountingPlateModel(const VectorizedTriodePlateCurrentModel& wrappedModel) : wrapped(wrappedModel)
    {
    }

    const void* getParameters(int lane) const noexcept override { return wrapped.getParameters(lane); }

    void calculatePlateCurrentAndDerivatives(const Packed& vg, const Packed& vk, const Packed& vp, Packed& i,
                                             Packed& dg, Packed& dk, Packed& dp) const noexcept override
    {
        ++calls;
        wrapped.calculatePlateCurrentAndDerivatives(vg, vk, vp, i, dg, dk, dp);
        if (poisonedCalls > 0)
        {
            --poisonedCalls;
            i = Packed(std::numeric_limits<double>::quiet_NaN());
        }
    }

    mutable int calls = 0;
    mutable int poisonedCalls = 0;

private:
    const VectorizedTriodePlateCurrentModel& wrapped;
};

} // namespace PyravinTest
