#pragma once

#include "devices/triodes/QuadraticToLinearTriodeGridCurrentModel.h"
#include "devices/triodes/VectorizedTriodeGridCurrentModel.h"

namespace Pyravin
{

/**
    Four lanes of the quadratic-to-linear grid-current model, without branches: a
    negative (or NaN) Vgk is clamped to 0 before the knee is tested, so such a lane
    gives Ig = c and a slope of b (the scalar model gives a slope of 0 there; the two
    agree for b = 0).
*/
template <typename T, InstructionSet Set>
class VectorizedQuadraticToLinearTriodeGridCurrentModel : public VectorizedTriodeGridCurrentModel<T, Set>
{
public:
    using Packed = PackedType<T, Set>;
    using Parameters = QuadraticToLinearTriodeGridCurrentModelParameters;

    explicit VectorizedQuadraticToLinearTriodeGridCurrentModel(
        const Parameters (&lanes)[Packed::numLanes]) noexcept
    {
        for (int lane = 0; lane < Packed::numLanes; ++lane)
        {
            const Parameters& p = parameters[lane] = lanes[lane];
            slope.set(lane, 2.0 * p.a * p.knee + p.b);
            kneeCurrent.set(lane, p.a * p.knee * p.knee + p.b * p.knee + p.c);
            knee.set(lane, p.knee);
            a.set(lane, p.a);
            b.set(lane, p.b);
            c.set(lane, p.c);
        }
    }

    const void* getParameters(int lane) const noexcept override { return &parameters[lane]; }

    void calculateGridCurrentAndDerivatives(const Packed& vg, const Packed& vk, const Packed&,
                                            Packed& current, Packed& byVg, Packed& byVk,
                                            Packed& byVp) const noexcept override
    {
        const Packed zero;
        const Packed vgk = vg - vk;
        const Packed x = maskedBy(vgk, greaterOrEqual(vgk, zero));
        const Packed belowKnee = lessThan(x, knee);
        const Packed quadratic = b * x + a * x * x + c;
        const Packed quadraticSlope = Packed(2.0) * a * x + b;
        const Packed linear = (x - knee) * slope + kneeCurrent;
        current = select(belowKnee, quadratic, linear);
        byVg = select(belowKnee, quadraticSlope, slope);
        byVk = -byVg;
        byVp = zero;
    }

private:
    Parameters parameters[Packed::numLanes];
    Packed slope, kneeCurrent, knee, a, b, c;
};

} // namespace Pyravin
