#pragma once

namespace Pyravin
{

/** One channel's view of a half-band stage of doubles: its coefficient pairs (a_s, b_s) and the memories
    of its all-pass sections, pair s holding the previous input (inputs) or output (outputs) of section s on
    paths A and B. */
struct PolyphaseIIRSkewedStage
{
    const double* coefficients = nullptr;
    double* inputs = nullptr;
    double* outputs = nullptr;
};

/** The instruction sets the skewed passes are built for: best picks the widest the processor has. sse2 is
    the baseline every x86-64 processor runs, one channel per 128-bit vector; avx2 is the same loop in the
    three-operand VEX encoding, with two channels side by side in one 256-bit vector; avx512 (AVX-512VL, GCC
    builds only) the EVEX encoding of the avx2 form, whose 32 registers hold the memories of all twelve
    sections of both stages without spilling. */
enum class PolyphaseIIRSkewedForm
{
    best,
    sse2,
    avx2,
    avx512
};

/** True when this processor runs the skewed passes in the given form (checked once). */
bool polyphaseIIRSkewedAvailable(PolyphaseIIRSkewedForm form = PolyphaseIIRSkewedForm::best) noexcept;

/** The shortest block (in samples of the lower rate) the skewed passes take for stages of lowerCount and
    upperCount sections per path; 0 when they do not cover that pair of counts (only 8 + 4 and 4 + 2). */
int polyphaseIIRSkewedMinimumLength(int lowerCount, int upperCount) noexcept;

/** Two half-band stages upwards as one wavefront: n samples of each of channels (1 or 2) channels (ins) into
    4n samples (outs, 16-byte aligned) through lower, then upper. At each step section s of a stage works on
    the sample section s - 1 finished on the step before, so the sections of a step are independent and the
    recursions overlap instead of waiting on one another within a sample. Every section still sees the same
    inputs in the same order and rounds operation for operation as in the per-sample passes, so outputs
    and memories are the same bit for bit. Returns false, and touches nothing, for counts or blocks not
    covered (see polyphaseIIRSkewedMinimumLength) or a form the processor lacks. */
bool runPolyphaseIIRSkewedUp(int lowerCount, int upperCount, const PolyphaseIIRSkewedStage* lower,
                             const PolyphaseIIRSkewedStage* upper, const double* const* ins,
                             double* const* outs, int channels, int n,
                             PolyphaseIIRSkewedForm form = PolyphaseIIRSkewedForm::best) noexcept;

/** The downward pass of the same wavefront: 4n samples of each channel (ins, 16-byte aligned, left
    unchanged) into n samples (outs) through upper, then lower. */
bool runPolyphaseIIRSkewedDown(int lowerCount, int upperCount, const PolyphaseIIRSkewedStage* lower,
                               const PolyphaseIIRSkewedStage* upper, const double* const* ins,
                               double* const* outs, int channels, int n,
                               PolyphaseIIRSkewedForm form = PolyphaseIIRSkewedForm::best) noexcept;

} // namespace Pyravin
