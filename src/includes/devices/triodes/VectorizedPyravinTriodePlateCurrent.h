#pragma once

#include "devices/simd/PackedType.h"
#include "pyravin_core/platform/ProcessorFeatures.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PYRAVIN_PLATE_CURRENT_AVX 1
#endif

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
    const Packed zero(0.0);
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

#if defined(PYRAVIN_PLATE_CURRENT_AVX)
/**
    The same formula with each quantity's four lanes in one 256-bit AVX register, for processors that have
    AVX (chosen at run time; the build targets plain x86-64). Every step is the same IEEE operation on the
    same operands in the same order as above, and AVX alone never fuses a multiply and an add, so the
    results are bit for bit those of the 128-bit form and of the scalar model.
*/
template <bool Quadratic>
__attribute__((target("avx"))) inline void
evaluateAvx(const PackedType<double, InstructionSet::SSE2Pair>& muP,
            const PackedType<double, InstructionSet::SSE2Pair>& muQuadraticP,
            const PackedType<double, InstructionSet::SSE2Pair>& perveanceP,
            const PackedType<double, InstructionSet::SSE2Pair>& offsetP,
            const PackedType<double, InstructionSet::SSE2Pair>& perveanceSlopeP,
            const PackedType<double, InstructionSet::SSE2Pair>& plateKneeP,
            const PackedType<double, InstructionSet::SSE2Pair>& vgP,
            const PackedType<double, InstructionSet::SSE2Pair>& vkP,
            const PackedType<double, InstructionSet::SSE2Pair>& vpP,
            PackedType<double, InstructionSet::SSE2Pair>& current,
            PackedType<double, InstructionSet::SSE2Pair>& byVg,
            PackedType<double, InstructionSet::SSE2Pair>& byVk,
            PackedType<double, InstructionSet::SSE2Pair>& byVp) noexcept
{
    // PackedType<double, InstructionSet::SSE2Pair> is 32-byte aligned with lanes 0 to 3 in order.
    const __m256d mu = _mm256_load_pd(reinterpret_cast<const double*>(&muP)),
                  perveance = _mm256_load_pd(reinterpret_cast<const double*>(&perveanceP)),
                  offset = _mm256_load_pd(reinterpret_cast<const double*>(&offsetP));
    const __m256d perveanceSlope = _mm256_load_pd(reinterpret_cast<const double*>(&perveanceSlopeP)),
                  plateKnee = _mm256_load_pd(reinterpret_cast<const double*>(&plateKneeP));
    const __m256d zero = _mm256_setzero_pd();
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d threeHalves = _mm256_set1_pd(1.5);
    const __m256d vk = _mm256_load_pd(reinterpret_cast<const double*>(&vkP));
    const __m256d vgk = _mm256_sub_pd(_mm256_load_pd(reinterpret_cast<const double*>(&vgP)), vk);
    const __m256d vpk = _mm256_sub_pd(_mm256_load_pd(reinterpret_cast<const double*>(&vpP)), vk);
    __m256d q, slope;
    if constexpr (Quadratic)
    {
        const __m256d muQuadratic = _mm256_load_pd(reinterpret_cast<const double*>(&muQuadraticP));
        q = _mm256_add_pd(
            _mm256_add_pd(_mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(muQuadratic, vgk), mu), vgk), offset),
            vpk);
        slope = _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(2.0), muQuadratic), vgk), mu);
    }
    else
    {
        q = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(mu, vgk), offset), vpk);
        slope = mu;
    }
    const __m256d s = _mm256_sqrt_pd(_mm256_and_pd(q, _mm256_cmp_pd(q, zero, _CMP_GE_OQ)));
    const __m256d p = _mm256_add_pd(_mm256_mul_pd(perveanceSlope, vgk), perveance);
    const __m256d qs = _mm256_mul_pd(q, s);
    const __m256d t = _mm256_mul_pd(qs, p);
    const __m256d inverseD = _mm256_div_pd(one, _mm256_add_pd(plateKnee, vpk));
    const __m256d ratio = _mm256_mul_pd(vpk, inverseD);
    const __m256d ip = _mm256_mul_pd(ratio, t);
    const __m256d halfPowerTerm = _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(threeHalves, ratio), p), s);
    const __m256d tMinusIp = _mm256_sub_pd(t, ip);
    _mm256_store_pd(reinterpret_cast<double*>(&current), ip);
    _mm256_store_pd(
        reinterpret_cast<double*>(&byVg),
        _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(threeHalves, p), slope), s),
                                    _mm256_mul_pd(perveanceSlope, qs)),
                      ratio));
    const __m256d negated = _mm256_xor_pd(
        _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(vpk, perveanceSlope), qs), tMinusIp), _mm256_set1_pd(-0.0));
    _mm256_store_pd(reinterpret_cast<double*>(&byVk),
                    _mm256_sub_pd(_mm256_mul_pd(negated, inverseD),
                                  _mm256_mul_pd(_mm256_add_pd(slope, one), halfPowerTerm)));
    _mm256_store_pd(reinterpret_cast<double*>(&byVp),
                    _mm256_add_pd(_mm256_mul_pd(tMinusIp, inverseD), halfPowerTerm));
}

#endif

/** evaluate<Quadratic> on four lanes, in one 256-bit register per quantity where the processor allows. */
template <bool Quadratic>
inline void evaluateFourLanes(const PackedType<double, InstructionSet::SSE2Pair>& mu,
                              const PackedType<double, InstructionSet::SSE2Pair>& muQuadratic,
                              const PackedType<double, InstructionSet::SSE2Pair>& perveance,
                              const PackedType<double, InstructionSet::SSE2Pair>& offset,
                              const PackedType<double, InstructionSet::SSE2Pair>& perveanceSlope,
                              const PackedType<double, InstructionSet::SSE2Pair>& plateKnee,
                              const PackedType<double, InstructionSet::SSE2Pair>& vg,
                              const PackedType<double, InstructionSet::SSE2Pair>& vk,
                              const PackedType<double, InstructionSet::SSE2Pair>& vp,
                              PackedType<double, InstructionSet::SSE2Pair>& current,
                              PackedType<double, InstructionSet::SSE2Pair>& byVg,
                              PackedType<double, InstructionSet::SSE2Pair>& byVk,
                              PackedType<double, InstructionSet::SSE2Pair>& byVp) noexcept
{
#if defined(PYRAVIN_PLATE_CURRENT_AVX)
    if (ProcessorFeatures::hasAvx())
        return evaluateAvx<Quadratic>(mu, muQuadratic, perveance, offset, perveanceSlope, plateKnee, vg, vk,
                                      vp, current, byVg, byVk, byVp);
#endif
    evaluate<Quadratic>(mu, muQuadratic, perveance, offset, perveanceSlope, plateKnee, vg, vk, vp, current,
                        byVg, byVk, byVp);
}

} // namespace Pyravin::VectorizedPyravinTriodePlateCurrent
