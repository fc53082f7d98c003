#pragma once

#include "models/generation4/gemini/GeminiNetlistSolvers.h"
#include "models/generation4/gemini/GeminiScalarTriodeCurves.h"
#include "pyravin_core/platform/ProcessorFeatures.h"

namespace Pyravin
{

namespace GeminiNetlistSolvers
{

/** The model policy of the one-circuit solve: each triode slot through its inline curves. */
template <int NumTriodes>
struct ScalarInlineModels
{
    const GeminiScalarTriodeCurves (&curves)[NumTriodes];

    template <int I>
    [[gnu::always_inline]] void evaluate(double vg, double vk, double vp,
                                         GeminiTriodeCurrents<double>& currents) const noexcept
    {
        curves[I].evaluate(vg, vk, vp, currents);
    }
};

/** The one-circuit solve with the core's inline curves (Core::inlineCurves). */
template <class Core>
bool solveScalarInline(typename Core::Base& core) noexcept
{
    const auto& curves = static_cast<const Core&>(core).inlineCurves;
    return scalar::solveNetlistSample(core, ScalarInlineModels<Core::numTriodes>{curves});
}

} // namespace GeminiNetlistSolvers

} // namespace Pyravin

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define PYRAVIN_GEMINI_SCALAR_FMA 1
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#pragma GCC optimize("fp-contract=fast")

namespace Pyravin::GeminiNetlistSolvers::scalarFma
{
#include "models/generation4/gemini/GeminiScalarLane.inl"
#include "models/generation4/gemini/GeminiNetlistSolve.inl"

/** The one-circuit inline solve with fused multiply-add (results differ from the plain form by rounding). */
template <class Core>
bool solveScalarInline(typename Core::Base& core) noexcept
{
    const auto& curves = static_cast<const Core&>(core).inlineCurves;
    return solveNetlistSample(core, ScalarInlineModels<Core::numTriodes>{curves});
}
} // namespace Pyravin::GeminiNetlistSolvers::scalarFma

#pragma GCC pop_options
#endif

namespace Pyravin::GeminiNetlistSolvers
{

/** The fastest one-circuit inline solve the processor runs. */
template <class Core>
typename Core::Base::Solver fastestScalarInlineSolver() noexcept
{
#if PYRAVIN_GEMINI_SCALAR_FMA
    if (ProcessorFeatures::hasAvx2Fma())
        return &scalarFma::solveScalarInline<Core>;
#endif
    return &solveScalarInline<Core>;
}

} // namespace Pyravin::GeminiNetlistSolvers
