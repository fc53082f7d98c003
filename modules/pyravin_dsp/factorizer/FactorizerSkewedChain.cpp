#include "pyravin_dsp/factorizer/FactorizerSkewedChain.h"

#include "pyravin_core/platform/ProcessorFeatures.h"
#include "pyravin_core/platform/TargetSections.h"

#if defined(__x86_64__) || defined(__i386__)
#define PYRAVIN_SKEWED_CHAIN_AVX2 1
#include <immintrin.h>
#include <utility>
#endif

namespace Pyravin
{

void runFactorizerChainLanesScalar(FactorizerSkewedChainLanes& lanes, int count, const double* in,
                                   double* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        double x = in[i];
        for (int s = 0; s < count; ++s)
        {
            const bool second = lanes.secondOrderMask[s] != 0;
            double t = lanes.b0[s] * x + lanes.b1[s] * lanes.x1[s];
            t = t - lanes.nb2[s] * (second ? lanes.x2[s] : 0.0);
            t = t - lanes.a1[s] * lanes.y1[s];
            const double y = t - lanes.a2[s] * (second ? lanes.y2[s] : 0.0);
            lanes.x2[s] = lanes.x1[s];
            lanes.x1[s] = x;
            lanes.y2[s] = lanes.y1[s];
            lanes.y1[s] = y;
            x = y;
        }
        out[i] = x;
    }
}

#if PYRAVIN_SKEWED_CHAIN_AVX2

// Compiled for AVX2 without FMA and without contraction, so every product and sum rounds as in the
// scalar loop.
PYRAVIN_BEGIN_AVX2_SECTION
namespace
{
namespace avx2
{
#include "pyravin_dsp/factorizer/FactorizerSkewedChainLoop.inl"
} // namespace avx2
} // namespace
PYRAVIN_END_AVX2_SECTION

#if defined(__GNUC__) && !defined(__clang__)
#define PYRAVIN_SKEWED_CHAIN_AVX512 1
// The same loop in the EVEX encoding: 32 vector registers hold the three vectors of state, coefficients
// and temporaries of the longest cascades without spilling, and one lane alignment (valignq) moves the
// outputs one lane up where AVX2 takes a permutation and a blend. Still without contraction.
PYRAVIN_BEGIN_AVX512VL_SECTION
#define PYRAVIN_SKEWED_CHAIN_EVEX_LOOP 1
namespace
{
namespace avx512
{
#include "pyravin_dsp/factorizer/FactorizerSkewedChainLoop.inl"
} // namespace avx512
} // namespace
#undef PYRAVIN_SKEWED_CHAIN_EVEX_LOOP
PYRAVIN_END_AVX512VL_SECTION
#endif

namespace
{
bool evexAvailable() noexcept
{
#if PYRAVIN_SKEWED_CHAIN_AVX512
    return ProcessorFeatures::hasAvx512VL();
#else
    return false;
#endif
}
} // namespace

bool factorizerSkewedChainAvailable(FactorizerSkewedChainForm form) noexcept
{
    return form == FactorizerSkewedChainForm::avx512 ? evexAvailable() : ProcessorFeatures::hasAvx2();
}

void runFactorizerSkewedChain(FactorizerSkewedChainLanes& lanes, int count, const double* in, double* out,
                              int n, FactorizerSkewedChainForm form) noexcept
{
    static_cast<void>(form); // only the EVEX build reads it
    if (n <= 0)
        return;
    constexpr auto counts = std::make_integer_sequence<int, FactorizerSkewedChainLanes::maxSections - 1>{};
#if PYRAVIN_SKEWED_CHAIN_AVX512
    if (form == FactorizerSkewedChainForm::avx512 ||
        (form == FactorizerSkewedChainForm::best && evexAvailable()))
    {
        avx512::runSkewedCount(lanes, count, in, out, n, counts);
        return;
    }
#endif
    avx2::runSkewedCount(lanes, count, in, out, n, counts);
}

#else

bool factorizerSkewedChainAvailable(FactorizerSkewedChainForm) noexcept
{
    return false;
}

void runFactorizerSkewedChain(FactorizerSkewedChainLanes&, int, const double*, double*, int,
                              FactorizerSkewedChainForm) noexcept
{
}

#endif

} // namespace Pyravin
