/*
 * Runs two neighbouring half-band stages as one wavefront pass, picking at run time among builds
 * of a single shared loop. The loop's source is included once per instruction set, each time in
 * its own namespace so that the same template names can coexist. Both public entry points go
 * through run(), which checks the request, resolves the form and hands over to the matching build.
 * A false return means no sample or memory was touched, so the caller can process the block
 * another way. Without SSE2 the entry points refuse everything.
 */
#include "pyravin_dsp/oversampling/PolyphaseIIRSkewedPasses.h"

#include "pyravin_core/platform/ProcessorFeatures.h"
#include "pyravin_core/platform/TargetSections.h"

#include <utility>

#if defined(__SSE2__)
#define PYRAVIN_SKEWED_PASSES 1
#include <immintrin.h>
#endif

namespace Pyravin
{

int polyphaseIIRSkewedMinimumLength(int lowerCount, int upperCount) noexcept
{
    // D + ceil(E / 2) with D = lowerCount - 1 and E = upperCount - 1: the stages must fill before they empty.
    if (lowerCount == 8 && upperCount == 4)
        return 9;
    // Here D = 3 and E = 1, so 3 + 1 = 4; for 8 + 4 above, D = 7 and E = 3 give 7 + 2 = 9.
    if (lowerCount == 4 && upperCount == 2)
        return 4;
    return 0;
}

#if PYRAVIN_SKEWED_PASSES

namespace
{
namespace sse2
{
#include "pyravin_dsp/oversampling/PolyphaseIIRSkewedPassesLoop.inl"
} // namespace sse2
} // namespace

// The same loop in the three-operand VEX encoding, without contraction so that every product and sum rounds
// as in the baseline.
PYRAVIN_BEGIN_AVX2_SECTION
namespace
{
namespace avx2
{
// Defined around this include alone: the sse2 copy must not see it, and the next wide copy defines
// it again.
#define PYRAVIN_SKEWED_PASSES_WIDE 1
#include "pyravin_dsp/oversampling/PolyphaseIIRSkewedPassesLoop.inl"
#undef PYRAVIN_SKEWED_PASSES_WIDE
} // namespace avx2
} // namespace
PYRAVIN_END_AVX2_SECTION

#if defined(__GNUC__) && !defined(__clang__)
#define PYRAVIN_SKEWED_PASSES_AVX512 1
// The EVEX encoding: 32 vector registers hold the memories of both stages. Still without contraction.
PYRAVIN_BEGIN_AVX512VL_SECTION
namespace
{
namespace avx512
{
#define PYRAVIN_SKEWED_PASSES_WIDE 1
#include "pyravin_dsp/oversampling/PolyphaseIIRSkewedPassesLoop.inl"
#undef PYRAVIN_SKEWED_PASSES_WIDE
} // namespace avx512
} // namespace
PYRAVIN_END_AVX512VL_SECTION
#endif

static_assert(sse2::SkewedUp<8, 4, sse2::OneChannel, 1>::minimumLength == 9 &&
              sse2::SkewedDown<8, 4, sse2::OneChannel, 1>::minimumLength == 9);
// The lengths returned by polyphaseIIRSkewedMinimumLength are written by hand, so the build stops
// if they drift from what the loop itself needs.
static_assert(sse2::SkewedUp<4, 2, sse2::OneChannel, 1>::minimumLength == 4 &&
              sse2::SkewedDown<4, 2, sse2::OneChannel, 1>::minimumLength == 4);

namespace
{
// False in builds without the AVX-512 section, which keeps resolve() from choosing a form that the
// switch in run() has no case for.
bool evexAvailable() noexcept
{
#if PYRAVIN_SKEWED_PASSES_AVX512
    return ProcessorFeatures::hasAvx512VL();
#else
    return false;
#endif
}

bool avx2Available() noexcept
{
    return ProcessorFeatures::hasAvx2();
}

/** The form that runs: best resolved to the widest available one. */
PolyphaseIIRSkewedForm resolve(PolyphaseIIRSkewedForm form) noexcept
{
    // A form asked for by name is never swapped for another; run() has already refused it if the
    // processor lacks it.
    if (form != PolyphaseIIRSkewedForm::best)
        return form;
    if (evexAvailable())
        return PolyphaseIIRSkewedForm::avx512;
    return avx2Available() ? PolyphaseIIRSkewedForm::avx2 : PolyphaseIIRSkewedForm::sse2;
}

template <bool up>
bool run(int lowerCount, int upperCount, const PolyphaseIIRSkewedStage* lower,
         const PolyphaseIIRSkewedStage* upper, const double* const* ins, double* const* outs, int channels,
         int n, PolyphaseIIRSkewedForm form) noexcept
{
    const int minimum = polyphaseIIRSkewedMinimumLength(lowerCount, upperCount);
    // The zero test has to stand apart, since no block of n >= 0 is shorter than a minimum of 0.
    // With 8 + 4 sections, n = 8 is refused and n = 9 runs.
    if (minimum == 0 || n < minimum || (channels != 1 && channels != 2) || !polyphaseIIRSkewedAvailable(form))
        return false;
    switch (resolve(form))
    {
#if PYRAVIN_SKEWED_PASSES_AVX512
    case PolyphaseIIRSkewedForm::avx512:
        // lowerCount alone identifies the pair by now: 8 goes only with 4, and 4 only with 2.
        avx512::runDirection<up>(lowerCount, channels, lower, upper, ins, outs, n);
        break;
#endif
    case PolyphaseIIRSkewedForm::avx2:
        avx2::runDirection<up>(lowerCount, channels, lower, upper, ins, outs, n);
        break;
    default:
        sse2::runDirection<up>(lowerCount, channels, lower, upper, ins, outs, n);
        break;
    }
    return true;
}
} // namespace

bool polyphaseIIRSkewedAvailable(PolyphaseIIRSkewedForm form) noexcept
{
    switch (form)
    {
    case PolyphaseIIRSkewedForm::avx512:
        return evexAvailable();
    case PolyphaseIIRSkewedForm::avx2:
        return avx2Available();
    // Covers best as well, which can always fall back to sse2.
    default:
        return true;
    }
}

bool runPolyphaseIIRSkewedUp(int lowerCount, int upperCount, const PolyphaseIIRSkewedStage* lower,
                             const PolyphaseIIRSkewedStage* upper, const double* const* ins,
                             double* const* outs, int channels, int n, PolyphaseIIRSkewedForm form) noexcept
{
    return run<true>(lowerCount, upperCount, lower, upper, ins, outs, channels, n, form);
}

bool runPolyphaseIIRSkewedDown(int lowerCount, int upperCount, const PolyphaseIIRSkewedStage* lower,
                               const PolyphaseIIRSkewedStage* upper, const double* const* ins,
                               double* const* outs, int channels, int n, PolyphaseIIRSkewedForm form) noexcept
{
    return run<false>(lowerCount, upperCount, lower, upper, ins, outs, channels, n, form);
}

#else

// polyphaseIIRSkewedMinimumLength still returns 9 or 4 in this build, so a nonzero length does not
// by itself mean the passes can run.
bool polyphaseIIRSkewedAvailable(PolyphaseIIRSkewedForm) noexcept
{
    return false;
}

bool runPolyphaseIIRSkewedUp(int, int, const PolyphaseIIRSkewedStage*, const PolyphaseIIRSkewedStage*,
                             const double* const*, double* const*, int, int, PolyphaseIIRSkewedForm) noexcept
{
    return false;
}

bool runPolyphaseIIRSkewedDown(int, int, const PolyphaseIIRSkewedStage*, const PolyphaseIIRSkewedStage*,
                               const double* const*, double* const*, int, int,
                               PolyphaseIIRSkewedForm) noexcept
{
    return false;
}

#endif

} // namespace Pyravin
