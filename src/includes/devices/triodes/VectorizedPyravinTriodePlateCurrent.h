#pragma once

#include "devices/simd/PackedType.h"

namespace Pyravin::VectorizedPyravinTriodePlateCurrent
{

/**
    The framework plate formula on four lanes without branches: where q <= 0 (or q is
    NaN) the square root is taken of 0, so every output of that lane is a (signed)
    zero. One division, by D = Vpk + plateKnee, serves every output. Unlike the scalar
    combined operation, a lane with Vpk < 0 and q > 0 keeps
    its negative current. The quadratic term is left out when Quadratic is false.
*/
template <bool Quadratic, typename Packed>
inline void evaluate(const Packed& mu, const Packed& muQuadratic, const Packed& perveance,
                     const Packed& offset, const Packed& perveanceSlope, const Packed& plateKnee,
                     const Packed& vg, const Packed& vk, const Packed& vp, Packed& current, Packed& byVg,
                     Packed& byVk, Packed& byVp) noexcept
{
    const Packed zero;
    const Packed one(1.0);
    const Packed threeHalves(1.5);
    const Packed vgk = vg - vk;
    const Packed vpk = vp - vk;
    Packed q, slope;
    if constexpr (Quadratic)
    {
        q = (muQuadratic * vgk + mu) * vgk + offset + vpk;
        slope = Packed(2.0) * muQuadratic * vgk + mu;
    }
    else
    {
        q = mu * vgk + offset + vpk;
        slope = mu;
    }
    const Packed s = sqrt(maskedBy(q, greaterOrEqual(q, zero)));
    const Packed p = perveanceSlope * vgk + perveance;
    const Packed qs = q * s;
    const Packed t = qs * p;
    const Packed inverseD = one / (plateKnee + vpk);
    const Packed ratio = vpk * inverseD;
    const Packed ip = ratio * t;
    const Packed halfPowerTerm = threeHalves * ratio * p * s;
    current = ip;
    byVg = (threeHalves * p * slope * s + perveanceSlope * qs) * ratio;
    byVk = -(vpk * perveanceSlope * qs + (t - ip)) * inverseD - (slope + one) * halfPowerTerm;
    byVp = (t - ip) * inverseD + halfPowerTerm;
}

} // namespace Pyravin::VectorizedPyravinTriodePlateCurrent
