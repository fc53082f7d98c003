#include "models/bossge7/BossGE7SkewedCascade.h"

#include "pyravin_core/platform/TargetSections.h"
#include "pyravin_dsp/filters/TDFII.h"

#if defined(__x86_64__) || defined(__i386__)
#define PYRAVIN_GE7_SKEWED_AVX2 1
#include <immintrin.h>
#include <utility>
#endif

namespace Pyravin
{

#if PYRAVIN_GE7_SKEWED_AVX2

// Compiled without contraction, so every product and sum rounds as in the scalar loop.
PYRAVIN_BEGIN_AVX2_SECTION
namespace
{
namespace avx2
{
#include "models/bossge7/BossGE7SkewedCascadeLoop.inl"
} // namespace avx2
} // namespace
PYRAVIN_END_AVX2_SECTION

#if defined(__GNUC__) && !defined(__clang__)
#define PYRAVIN_GE7_SKEWED_AVX512 1
// The same 256-bit loop in the EVEX encoding: its three vectors of coefficients and states stay in the
// 32 registers. Still without contraction.
PYRAVIN_BEGIN_AVX512VL_SECTION
namespace
{
namespace avx512
{
#include "models/bossge7/BossGE7SkewedCascadeLoop.inl"
} // namespace avx512
} // namespace
PYRAVIN_END_AVX512VL_SECTION
#endif

// The cascade is built for the same instruction sets, under the same conditions, as the factorizer's chain.
bool bossGE7SkewedCascadeAvailable(FactorizerSkewedChainForm form) noexcept
{
    return factorizerSkewedChainAvailable(form);
}

void runBossGE7SkewedCascade(BossGE7SkewedLanes& lanes, int count, const double* in, double* out, int n,
                             FactorizerSkewedChainForm form) noexcept
{
    static_cast<void>(form); // only the EVEX build reads it
    if (n <= 0)
        return;
    constexpr auto counts = std::make_integer_sequence<int, BossGE7SkewedLanes::maxStages - 1>{};
#if PYRAVIN_GE7_SKEWED_AVX512
    if (form == FactorizerSkewedChainForm::avx512 ||
        (form == FactorizerSkewedChainForm::best &&
         bossGE7SkewedCascadeAvailable(FactorizerSkewedChainForm::avx512)))
    {
        avx512::runSkewedCount(lanes, count, in, out, n, counts);
        return;
    }
#endif
    avx2::runSkewedCount(lanes, count, in, out, n, counts);
}

#else

bool bossGE7SkewedCascadeAvailable(FactorizerSkewedChainForm) noexcept
{
    return false;
}

void runBossGE7SkewedCascade(BossGE7SkewedLanes&, int, const double*, double*, int,
                             FactorizerSkewedChainForm) noexcept
{
}

#endif

void runBossGE7CascadeByStage(BossGE7SkewedLanes& lanes, int count, const double* in, double* out,
                              int n) noexcept
{
    for (int stage = 0; stage < count; ++stage)
    {
        const double b[3] = {lanes.b0[stage], lanes.b1[stage], lanes.b2[stage]};
        const double a[3] = {1.0, lanes.a1[stage], lanes.a2[stage]};
        double s[2] = {lanes.s0[stage], lanes.s1[stage]};
        const double* source = stage == 0 ? in : out;
        for (int i = 0; i < n; ++i)
            out[i] = TDFII<double>::step<2>(source[i], a, b, s);
        lanes.s0[stage] = s[0];
        lanes.s1[stage] = s[1];
    }
}

} // namespace Pyravin
