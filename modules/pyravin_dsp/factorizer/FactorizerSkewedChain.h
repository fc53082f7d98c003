#pragma once

#include <cstdint>

namespace Pyravin
{

/** The sections of a cascade laid out one per lane for the skewed (wavefront) loop: section s in lane s,
    lanes past the cascade's length padded with zero coefficients. Every section runs the direct form I
    of a second-order section, y = ((b0 x + b1 x1) - nb2 x2) - a1 y1 - a2 y2 with nb2 = -b2; a
    first-order section has nb2 = a2 = +0 and its older memories masked to +0 in the products, so it
    rounds exactly as (b1 x1 + b0 x) - a1 y1 (a subtraction of +0 changes nothing, and x - (-c) is
    x + c). The memories are those of the sections, updated as each section's own process would. */
struct FactorizerSkewedChainLanes
{
    static constexpr int maxSections = 12;

    alignas(64) double b0[maxSections] = {};
    alignas(64) double b1[maxSections] = {};
    alignas(64) double nb2[maxSections] = {};
    alignas(64) double a1[maxSections] = {};
    alignas(64) double a2[maxSections] = {};
    /** All bits set for a second-order section, zero otherwise. */
    alignas(64) uint64_t secondOrderMask[maxSections] = {};
    alignas(64) double x1[maxSections] = {};
    alignas(64) double x2[maxSections] = {};
    alignas(64) double y1[maxSections] = {};
    alignas(64) double y2[maxSections] = {};
};

/** The instruction sets the skewed loop is built for: best picks the widest the processor has. The EVEX
    form (AVX-512VL, GCC builds only) runs the same 256-bit operations with 32 registers. */
enum class FactorizerSkewedChainForm
{
    best,
    avx2,
    avx512
};

/** True when this processor runs the skewed loop in the given form (checked once). */
bool factorizerSkewedChainAvailable(
    FactorizerSkewedChainForm form = FactorizerSkewedChainForm::best) noexcept;

/** Runs a cascade of count sections (2 to maxSections) over n samples, in may equal out. Section s works
    on sample i - 2 s while section 0 takes sample i, so every section of the cascade advances in one
    vector operation and each section's feedback has two steps to reach the next; the arithmetic of
    every section and sample is that of the scalar loop, operation for operation, so the outputs and
    memories are identical. Only call with a form factorizerSkewedChainAvailable() confirms. */
void runFactorizerSkewedChain(FactorizerSkewedChainLanes& lanes, int count, const double* in, double* out,
                              int n,
                              FactorizerSkewedChainForm form = FactorizerSkewedChainForm::best) noexcept;

/** The lanes' recurrence one sample after another, section by section, operation for operation as the
    skewed loop computes it: the same outputs and memories on a processor without AVX2. */
void runFactorizerChainLanesScalar(FactorizerSkewedChainLanes& lanes, int count, const double* in,
                                   double* out, int n) noexcept;

} // namespace Pyravin
