/*
 * Adapts the packed plate formula to the packed model interface, so that each lane can carry a
 * different parameter record. The constructor spreads the records' fields across packed
 * coefficients, one lane per record, and the calculation reads just those coefficients. The
 * records themselves are kept for getParameters.
 */
#pragma once

#include "devices/triodes/VectorizedPyravinTriodePlateCurrent.h"
#include "devices/triodes/VectorizedTriodePlateCurrentModel.h"

#include <type_traits>

namespace Pyravin
{

/**
    The lanes of the framework plate formula as a packed plate-current model: holds each lane's
    parameter record and its coefficients in packed form, and evaluates them with the branch-free
    packed formula, with or without the Vgk^2 term.
*/
template <typename T, InstructionSet Set, typename LaneParameters, bool Quadratic>
class VectorizedPyravinTriodePlateCurrentLanes : public VectorizedTriodePlateCurrentModel<T, Set>
{
public:
    using Packed = PackedType<T, Set>;
    using Parameters = LaneParameters;

    // The array reference fixes the number of records at compile time to the number of lanes.
    explicit VectorizedPyravinTriodePlateCurrentLanes(const Parameters (&lanes)[Packed::numLanes]) noexcept
    {
        for (int lane = 0; lane < Packed::numLanes; ++lane)
        {
            // Copies the record first and then reads from the copy, so the packed values and the
            // stored record match.
            const Parameters& p = parameters[lane] = lanes[lane];
            mu.set(lane, p.mu);
            // Discarded at compile time when Quadratic is false, so LaneParameters then needs no
            // muQuadratic field.
            if constexpr (Quadratic)
                muQuadratic.set(lane, p.muQuadratic);
            perveance.set(lane, p.perveance);
            offset.set(lane, p.offset);
            perveanceSlope.set(lane, p.perveanceSlope);
            plateKnee.set(lane, p.plateKnee);
        }
    }

    // Points into this object, so it is valid no longer than the model; lane is not range-checked.
    const void* getParameters(int lane) const noexcept override { return &parameters[lane]; }

    void calculatePlateCurrentAndDerivatives(const Packed& vg, const Packed& vk, const Packed& vp,
                                             Packed& current, Packed& byVg, Packed& byVk,
                                             Packed& byVp) const noexcept override
    {
        // evaluateFourLanes accepts this packed type alone and may switch to AVX at run time. The
        // choice has to be if constexpr, as the call would not compile for other packed types.
        if constexpr (std::is_same_v<Packed, PackedType<double, InstructionSet::SSE2Pair>>)
            VectorizedPyravinTriodePlateCurrent::evaluateFourLanes<Quadratic>(
                mu, muQuadratic, perveance, offset, perveanceSlope, plateKnee, vg, vk, vp, current, byVg,
                byVk, byVp);
        else
            VectorizedPyravinTriodePlateCurrent::evaluate<Quadratic>(mu, muQuadratic, perveance, offset,
                                                                     perveanceSlope, plateKnee, vg, vk, vp,
                                                                     current, byVg, byVk, byVp);
    }

private:
    Parameters parameters[Packed::numLanes];
    Packed mu, muQuadratic, perveance, offset, perveanceSlope, plateKnee; // muQuadratic stays 0 without Vgk^2
};

} // namespace Pyravin
