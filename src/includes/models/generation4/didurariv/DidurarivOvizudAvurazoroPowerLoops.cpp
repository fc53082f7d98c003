/*
 * Picks, on each call, which build of the combined power-amp loops runs a block. The same loop
 * source is included once per instruction set, each time in its own namespace, so the copies do
 * not collide. A caller asks available() first and then hands over lanes, filter memories and
 * buffers, which go unchanged to the chosen copy. Nothing is stored here between calls; the
 * running state belongs to the caller.
 */
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroPowerLoops.h"

#include "pyravin_core/platform/ProcessorFeatures.h"
#include "pyravin_core/platform/TargetSections.h"
#include "pyravin_dsp/filters/TDFII.h"

#include <cmath>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
// Left undefined on other processors, where the #if below reads it as 0 and selects the stubs at
// the end.
#define PYRAVIN_POWER_LOOPS_AVX2 1
#include <immintrin.h>
#endif

namespace Pyravin::DidurarivOvizudAvurazoroPowerLoops
{

namespace
{
/** The cascades the loops take: 2 to 10 sections (the power network's order). */
constexpr auto counts = std::make_integer_sequence<int, 9>{};
} // namespace

#if PYRAVIN_POWER_LOOPS_AVX2

// Without FMA and without contraction, as the cascade loop and the filters round.
PYRAVIN_BEGIN_AVX2_SECTION
namespace
{
namespace avx2
{
#include "pyravin_dsp/factorizer/FactorizerSkewedChainLoop.inl"
// After the cascade loop it runs:
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroPowerLoops.inl"
} // namespace avx2
} // namespace
PYRAVIN_END_AVX2_SECTION

#if defined(__GNUC__) && !defined(__clang__)
#define PYRAVIN_POWER_LOOPS_AVX512 1
PYRAVIN_BEGIN_AVX512VL_SECTION
#define PYRAVIN_SKEWED_CHAIN_EVEX_LOOP 1
namespace
{
namespace avx512
{
#include "pyravin_dsp/factorizer/FactorizerSkewedChainLoop.inl"
// After the cascade loop it runs:
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroPowerLoops.inl"
} // namespace avx512
} // namespace
#undef PYRAVIN_SKEWED_CHAIN_EVEX_LOOP
PYRAVIN_END_AVX512VL_SECTION
#endif

namespace
{
// True only if the AVX-512 copy was compiled in and the processor can run it; otherwise the
// callers fall through to AVX2.
bool evex() noexcept
{
#if PYRAVIN_POWER_LOOPS_AVX512
    return factorizerSkewedChainAvailable(FactorizerSkewedChainForm::avx512);
#else
    return false;
#endif
}
} // namespace

// Tests AVX2 alone, because that copy is the fallback whenever evex() is false.
bool available() noexcept
{
    return factorizerSkewedChainAvailable(FactorizerSkewedChainForm::avx2);
}

void runGridDrive(FactorizerSkewedChainLanes& lanes, int count, DirectForm front, double driveGain,
                  const double* in, double* out, int n) noexcept
{
    // An empty or negative block returns before any loop is entered, so lanes, filter memories and
    // out stay as they were.
    if (n <= 0)
        return;
#if PYRAVIN_POWER_LOOPS_AVX512
    if (evex())
    {
        avx512::runGridDriveCount(lanes, count, front, driveGain, in, out, n, counts);
        return;
    }
#endif
    avx2::runGridDriveCount(lanes, count, front, driveGain, in, out, n, counts);
}

void runSpeakerTap(FactorizerSkewedChainLanes& lanes, int count, DCFilter& dcBlocker, double gain,
                   const double* in, double* out, int n) noexcept
{
    if (n <= 0)
        return;
#if PYRAVIN_POWER_LOOPS_AVX512
    if (evex())
    {
        avx512::runSpeakerTapCount(lanes, count, dcBlocker, gain, in, out, n, counts);
        return;
    }
#endif
    avx2::runSpeakerTapCount(lanes, count, dcBlocker, gain, in, out, n, counts);
}

#else

// Always false here, which tells callers to run the separate stages: the two functions below write
// nothing to out, even for n above 0.
bool available() noexcept
{
    return false;
}

void runGridDrive(FactorizerSkewedChainLanes&, int, DirectForm, double, const double*, double*, int) noexcept
{
}

void runSpeakerTap(FactorizerSkewedChainLanes&, int, DCFilter&, double, const double*, double*, int) noexcept
{
}

#endif

} // namespace Pyravin::DidurarivOvizudAvurazoroPowerLoops
