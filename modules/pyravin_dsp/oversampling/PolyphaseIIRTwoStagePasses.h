#pragma once

#include "pyravin_dsp/oversampling/PolyphaseIIR2XDownsampler.h"
#include "pyravin_dsp/oversampling/PolyphaseIIR2XUpsampler.h"
#include "pyravin_dsp/oversampling/PolyphaseIIRSkewedPasses.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Pyravin
{

/**
    Two neighbouring half-band stages run as one pass: going up, each input sample goes through the lower
    stage and its two outputs straight through the upper stage; going down, every two pairs of the upper
    stage give the pair the lower stage takes. Each section sees the same inputs in the same order as in
    separate passes, so the numbers are the same; the recursions of both stages (and of both channels) are
    independent within a sample, which lets the processor overlap them. Blocks long enough for it run as
    one skewed wavefront over both stages (PolyphaseIIRSkewedPasses.h, the widest instruction set the
    processor has), shorter ones sample by sample; both give the same numbers. Only the SSE2 form of doubles
    with 8 + 4 or 4 + 2 sections per path is provided; run() returns false for anything else.
*/
template <typename T, InstructionSet Set>
class PolyphaseIIRTwoStagePasses
{
public:
    using Upsampler = PolyphaseIIR2XUpsampler<T, Set>;
    using Downsampler = PolyphaseIIR2XDownsampler<T, Set>;

    /** n samples of each of C channels (ins) into 4n samples (outs) through lower, then upper. */
    template <int C>
    static bool upsample(Upsampler& lower, Upsampler& upper, const T* const (&ins)[C], T* const (&outs)[C],
                         int n) noexcept
    {
#if defined(__SSE2__)
        if constexpr (Upsampler::vectorised)
        {
            PolyphaseIIRSkewedStage lowers[C], uppers[C];
            describe(lower, upper, lowers, uppers);
            if (runPolyphaseIIRSkewedUp(lower.count, upper.count, lowers, uppers, ins, outs, C, n))
                return true;
            if (lower.count == 8 && upper.count == 4)
                return runUp<8, 4, C>(lower, upper, ins, outs, n), true;
            if (lower.count == 4 && upper.count == 2)
                return runUp<4, 2, C>(lower, upper, ins, outs, n), true;
        }
#endif
        return false;
    }

    /** 4n samples of each of C channels (ins) into n samples (outs) through upper, then lower. */
    template <int C>
    static bool downsample(Downsampler& lower, Downsampler& upper, const T* const (&ins)[C],
                           T* const (&outs)[C], int n) noexcept
    {
#if defined(__SSE2__)
        if constexpr (Downsampler::vectorised)
        {
            PolyphaseIIRSkewedStage lowers[C], uppers[C];
            describe(lower, upper, lowers, uppers);
            if (runPolyphaseIIRSkewedDown(lower.count, upper.count, lowers, uppers, ins, outs, C, n))
                return true;
            if (lower.count == 8 && upper.count == 4)
                return runDown<8, 4, C>(lower, upper, ins, outs, n), true;
            if (lower.count == 4 && upper.count == 2)
                return runDown<4, 2, C>(lower, upper, ins, outs, n), true;
        }
#endif
        return false;
    }

private:
#if defined(__SSE2__)
    template <int N>
    using Chain = typename PolyphaseIIR2XResampler<T, Set>::template Chain<N>;

    template <typename Stage>
    static double* inputMemory(Stage& stage, int channel) noexcept
    {
        return channel == 0 ? stage.leftInput : stage.rightInput;
    }
    template <typename Stage>
    static double* outputMemory(Stage& stage, int channel) noexcept
    {
        return channel == 0 ? stage.leftOutput : stage.rightOutput;
    }

    template <typename Stage, int C>
    static void describe(Stage& lower, Stage& upper, PolyphaseIIRSkewedStage (&lowers)[C],
                         PolyphaseIIRSkewedStage (&uppers)[C]) noexcept
    {
        for (int ch = 0; ch < C; ++ch)
        {
            lowers[ch] = {lower.coefficients, inputMemory(lower, ch), outputMemory(lower, ch)};
            uppers[ch] = {upper.coefficients, inputMemory(upper, ch), outputMemory(upper, ch)};
        }
    }

    template <int N0, int N1, int C>
    static void runUp(Upsampler& lower, Upsampler& upper, const T* const (&ins)[C], T* const (&outs)[C],
                      int n) noexcept
    {
        Chain<N0> low[C];
        Chain<N1> high[C];
        for (int ch = 0; ch < C; ++ch)
        {
            low[ch].load(lower.coefficients, inputMemory(lower, ch), outputMemory(lower, ch));
            high[ch].load(upper.coefficients, inputMemory(upper, ch), outputMemory(upper, ch));
        }
        for (int k = 0; k < n; ++k)
            for (int ch = 0; ch < C; ++ch)
            {
                const __m128d pair = low[ch].run(_mm_set1_pd(ins[ch][k]));
                _mm_store_pd(outs[ch] + 4 * k, high[ch].run(_mm_unpacklo_pd(pair, pair)));
                _mm_store_pd(outs[ch] + 4 * k + 2, high[ch].run(_mm_unpackhi_pd(pair, pair)));
            }
        for (int ch = 0; ch < C; ++ch)
        {
            low[ch].store();
            high[ch].store();
        }
    }

    template <int N0, int N1, int C>
    static void runDown(Downsampler& lower, Downsampler& upper, const T* const (&ins)[C], T* const (&outs)[C],
                        int n) noexcept
    {
        const __m128d half = _mm_set1_pd(0.5);
        Chain<N0> low[C];
        Chain<N1> high[C];
        double previousHigh[C], previousLow[C];
        for (int ch = 0; ch < C; ++ch)
        {
            low[ch].load(lower.coefficients, inputMemory(lower, ch), outputMemory(lower, ch));
            high[ch].load(upper.coefficients, inputMemory(upper, ch), outputMemory(upper, ch));
            previousHigh[ch] = high[ch].halfLastB();
            previousLow[ch] = low[ch].halfLastB();
        }
        for (int k = 0; k < n; ++k)
            for (int ch = 0; ch < C; ++ch)
            {
                // Two samples at the middle rate from pairs 2k and 2k + 1 of the upper rate.
                const T* in = ins[ch];
                const __m128d first = _mm_mul_pd(high[ch].run(_mm_load_pd(in + 4 * k)), half);
                const double middle0 = _mm_cvtsd_f64(first) + previousHigh[ch];
                const __m128d second = _mm_mul_pd(high[ch].run(_mm_load_pd(in + 4 * k + 2)), half);
                const double middle1 = _mm_cvtsd_f64(second) + _mm_cvtsd_f64(_mm_unpackhi_pd(first, first));
                previousHigh[ch] = _mm_cvtsd_f64(_mm_unpackhi_pd(second, second));

                const __m128d lowOut = _mm_mul_pd(low[ch].run(_mm_setr_pd(middle0, middle1)), half);
                outs[ch][k] = _mm_cvtsd_f64(lowOut) + previousLow[ch];
                previousLow[ch] = _mm_cvtsd_f64(_mm_unpackhi_pd(lowOut, lowOut));
            }
        for (int ch = 0; ch < C; ++ch)
        {
            low[ch].store();
            high[ch].store();
        }
    }
#endif
};

} // namespace Pyravin
