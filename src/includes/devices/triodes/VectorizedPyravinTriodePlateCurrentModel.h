#pragma once

#include "devices/triodes/PyravinTriodePlateCurrentModel.h"
#include "devices/triodes/VectorizedPyravinTriodePlateCurrent.h"
#include "devices/triodes/VectorizedTriodePlateCurrentModel.h"

#include <type_traits>

namespace Pyravin
{

/**
    Four lanes of the framework's plate-current model (PyravinTriodePlateCurrentModel)
    including its Vgk^2 term, evaluated with packed arithmetic and one packed square
    root per half, without branches.
*/
template <typename T, int Set>
class VectorizedPyravinTriodePlateCurrentModel : public VectorizedTriodePlateCurrentModel<T, Set>
{
public:
    using Packed = PackedType<T, Set>;
    using Parameters = PyravinTriodePlateCurrentModelParameters;

    explicit VectorizedPyravinTriodePlateCurrentModel(const Parameters (&lanes)[Packed::numLanes]) noexcept
    {
        for (int lane = 0; lane < Packed::numLanes; ++lane)
        {
            const Parameters& p = parameters[lane] = lanes[lane];
            mu.set(lane, p.mu);
            muQuadratic.set(lane, p.muQuadratic);
            perveance.set(lane, p.perveance);
            offset.set(lane, p.offset);
            perveanceSlope.set(lane, p.perveanceSlope);
            plateKnee.set(lane, p.plateKnee);
        }
    }

    const void* getParameters(int lane) const noexcept override { return &parameters[lane]; }

    void calculatePlateCurrentAndDerivatives(const Packed& vg, const Packed& vk, const Packed& vp,
                                             Packed& current, Packed& byVg, Packed& byVk,
                                             Packed& byVp) const noexcept override
    {
        if constexpr (std::is_same_v<Packed, PackedType<double, SSE2>>)
            VectorizedPyravinTriodePlateCurrent::evaluateFourLanes<true>(mu, muQuadratic, perveance, offset,
                                                                         perveanceSlope, plateKnee, vg, vk,
                                                                         vp, current, byVg, byVk, byVp);
        else
            VectorizedPyravinTriodePlateCurrent::evaluate<true>(mu, muQuadratic, perveance, offset,
                                                                perveanceSlope, plateKnee, vg, vk, vp,
                                                                current, byVg, byVk, byVp);
    }

private:
    Parameters parameters[Packed::numLanes];
    Packed mu, muQuadratic, perveance, offset, perveanceSlope, plateKnee;
};

} // namespace Pyravin
