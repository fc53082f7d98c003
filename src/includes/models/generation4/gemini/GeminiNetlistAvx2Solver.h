#pragma once

#include "models/generation4/gemini/GeminiInlineTriodeCurves.h"
#include "models/generation4/gemini/GeminiNetlistSolvers.h"
#include "pyravin_core/platform/ProcessorFeatures.h"

/**
    The four-lane Gemini netlist solve compiled for 256-bit AVX2 vectors (the four lanes in one register)
    with fused multiply-add and the triode curves evaluated inline from GeminiInlineTriodeCurves; the same
    arithmetic as the portable form up to rounding (the order of operations inside the valve formulas, and
    products added without rounding in between). Include from one source file
    per core; fastestSolver() picks it on processors with AVX2 and FMA when the curves could be read.
*/
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PYRAVIN_GEMINI_NETLIST_AVX2 1
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#pragma GCC optimize("fp-contract=fast")
#endif
#include <immintrin.h>

namespace Pyravin::GeminiNetlistSolvers::avx2
{

using Packed = GeminiLaneOperations::Packed;

#include "models/generation4/gemini/GeminiAvxLanes.inl"
using W = V;

inline bool allWithin(const W& d, double tolerance) noexcept
{
    const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), d.v);
    return _mm256_movemask_pd(_mm256_cmp_pd(magnitude, _mm256_set1_pd(tolerance), _CMP_LE_OQ)) == 15;
}
inline W keepWherePositive(const W& value, const W& present) noexcept
{
    return W(_mm256_and_pd(value.v, _mm256_cmp_pd(_mm256_setzero_pd(), present.v, _CMP_LT_OQ)));
}
inline W atLeast(const W& a, const W& b) noexcept
{
    return W(_mm256_blendv_pd(b.v, a.v, _mm256_cmp_pd(a.v, b.v, _CMP_GE_OQ)));
}
inline W keepWhereAtLeast(const W& value, const W& a, const W& b) noexcept
{
    return W(_mm256_and_pd(value.v, _mm256_cmp_pd(a.v, b.v, _CMP_GE_OQ)));
}

#include "models/generation4/gemini/GeminiNetlistSolve.inl"
#include "models/generation4/gemini/GeminiPlateLaw.inl"

/** One triode position's curves on W: the formulas of the four-lane grid and plate models. */
struct InlineCurves
{
    explicit InlineCurves(const GeminiInlineTriodeCurves& c) noexcept
        : gridQuadratic(load(c.gridQuadratic)), gridLinear(load(c.gridLinear)),
          gridConstant(load(c.gridConstant)), gridKnee(load(c.gridKnee)), gridSlope(load(c.gridSlope)),
          gridKneeCurrent(load(c.gridKneeCurrent)), plateMu(load(c.plateMu)),
          platePerveance(load(c.platePerveance)), plateOffset(load(c.plateOffset)),
          platePerveanceSlope(load(c.platePerveanceSlope)), plateKnee(load(c.plateKnee))
    {
    }

    /**
        Ig = a x^2 + b x + c below the knee, the tangent line above it, x = max(Vgk, 0); Ip = Vpk / (Vpk +
        knee) q^1.5 (perveanceSlope Vgk + perveance), q = mu Vgk + offset + Vpk (0 if q <= 0), with the plate
        held at or above its cathode (no current below it).
    */
    [[gnu::always_inline]] void evaluate(const W& vg, const W& vk, const W& vp,
                                         GeminiTriodeCurrents<W>& t) const noexcept
    {
        const W zero = W();
        const W vgk = vg - vk;
        const __m256d gridOn = _mm256_cmp_pd(vgk.v, zero.v, _CMP_GE_OQ);
        const W x(_mm256_and_pd(vgk.v, gridOn));
        const __m256d belowKnee = _mm256_cmp_pd(x.v, gridKnee.v, _CMP_LT_OQ);
        const W quadratic = gridLinear * x + gridQuadratic * x * x + gridConstant;
        const W quadraticSlope = W(2.0) * gridQuadratic * x + gridLinear;
        const W linear = (x - gridKnee) * gridSlope + gridKneeCurrent;
        t.ig = W(_mm256_blendv_pd(linear.v, quadratic.v, belowKnee));
        t.igByVg = W(_mm256_blendv_pd(gridSlope.v, quadraticSlope.v, belowKnee));
        t.igByVk = -t.igByVg;
        t.igByVp = zero;

        const __m256d plateOn = _mm256_cmp_pd(vp.v, vk.v, _CMP_GE_OQ);
        const W vpk(_mm256_and_pd((vp - vk).v, plateOn));
        const W q = plateMu * vgk + (plateOffset + vpk);
        const W s(_mm256_sqrt_pd(_mm256_and_pd(q.v, _mm256_cmp_pd(q.v, zero.v, _CMP_GE_OQ))));
        W ip, byVg, byVk, byVp;
        evaluateGeminiPlateLaw(q, s, vgk, vpk, plateMu, platePerveance, platePerveanceSlope, plateKnee, ip,
                               byVg, byVk, byVp);
        t.ip = W(_mm256_and_pd(ip.v, plateOn));
        t.ipByVg = W(_mm256_and_pd(byVg.v, plateOn));
        t.ipByVk = W(_mm256_and_pd(byVk.v, plateOn));
        t.ipByVp = W(_mm256_and_pd(byVp.v, plateOn));
    }

    W gridQuadratic, gridLinear, gridConstant, gridKnee, gridSlope, gridKneeCurrent;
    W plateMu, platePerveance, plateOffset, platePerveanceSlope, plateKnee;
};

/** The model policy of the solve: each triode slot through its inline curves. */
template <int NumTriodes>
struct InlineModels
{
    explicit InlineModels(const GeminiInlineTriodeCurves (&curves)[NumTriodes]) noexcept
        : slots{InlineCurves(curves[0]), InlineCurves(curves[1])}
    {
        static_assert(NumTriodes == 2, "four-lane stages hold two triodes");
    }

    template <int I>
    [[gnu::always_inline]] void evaluate(const W& vg, const W& vk, const W& vp,
                                         GeminiTriodeCurrents<W>& currents) const noexcept
    {
        slots[I].evaluate(vg, vk, vp, currents);
    }

    InlineCurves slots[NumTriodes];
};

/** The sample's solve on 256-bit vectors with the four-lane core's inline curves. */
template <class FourLaneCore>
bool solveInline(typename FourLaneCore::Base& core) noexcept
{
    const auto& curves = static_cast<const FourLaneCore&>(core).inlineCurves;
    return solveNetlistSample(core, InlineModels<FourLaneCore::numTriodes>(curves));
}

} // namespace Pyravin::GeminiNetlistSolvers::avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

namespace Pyravin::GeminiNetlistSolvers
{

/** The AVX2 inline solve where the processor has AVX2 and FMA and the curves were read, else through the
 * models. */
template <class FourLaneCore>
typename FourLaneCore::Base::Solver fastestSolver(bool curvesRead) noexcept
{
#if PYRAVIN_GEMINI_NETLIST_AVX2
    if (curvesRead && ProcessorFeatures::hasAvx2Fma())
        return &avx2::solveInline<FourLaneCore>;
#endif
    (void)curvesRead;
    return &solveThroughInterfaces<typename FourLaneCore::Base>;
}

} // namespace Pyravin::GeminiNetlistSolvers
