#pragma once

#include "pyravin_dsp/oversampling/PolyphaseIIR2XDownsampler.h"
#include "pyravin_dsp/oversampling/PolyphaseIIR2XUpsampler.h"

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
    independent within a sample, which lets the processor overlap them. Only the SSE2 form of doubles with
    8 + 4 or 4 + 2 sections per path is provided; run() returns false for anything else.
*/
template <typename T, int InstructionSet>
class PolyphaseIIRTwoStagePasses
{
public:
    using Upsampler = PolyphaseIIR2XUpsampler<T, InstructionSet>;
    using Downsampler = PolyphaseIIR2XDownsampler<T, InstructionSet>;

    /** n samples of each of C channels (ins) into 4n samples (outs) through lower, then upper. */
    template <int C>
    static bool upsample(Upsampler& lower, Upsampler& upper, const T* const (&ins)[C], T* const (&outs)[C],
                         int n) noexcept
    {
#if defined(__SSE2__)
        if constexpr (Upsampler::vectorised)
        {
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
    /** The N sections of one stage on one channel with their states in registers. */
    template <int N>
    struct Chain
    {
        __m128d c[N], y1[N], x1;
        double* inputMemory;
        double* outputMemory;

        void load(const double* coefficients, double* inputs, double* outputs) noexcept
        {
            inputMemory = inputs;
            outputMemory = outputs;
            for (int s = 0; s < N; ++s)
            {
                c[s] = _mm_load_pd(coefficients + 2 * s);
                y1[s] = _mm_load_pd(outputMemory + 2 * s);
            }
            x1 = _mm_load_pd(inputMemory);
        }

        /** Half of path B's last output, the first term of the next downsampled sample. */
        double halfLastB() const noexcept
        {
            return 0.5 * _mm_cvtsd_f64(_mm_unpackhi_pd(y1[N - 1], y1[N - 1]));
        }

        /** y = c (x - y1) + x1 through every section; section s's x1 is section s - 1's y1. */
        __m128d run(__m128d x) noexcept
        {
            __m128d previousInput = x1;
            x1 = x;
            for (int s = 0; s < N; ++s)
            {
                const __m128d y = _mm_add_pd(_mm_mul_pd(c[s], _mm_sub_pd(x, y1[s])), previousInput);
                previousInput = y1[s];
                y1[s] = y;
                x = y;
            }
            return x;
        }

        void store() const noexcept
        {
            _mm_store_pd(inputMemory, x1);
            for (int s = 0; s < N; ++s)
            {
                _mm_store_pd(outputMemory + 2 * s, y1[s]);
                if (s > 0)
                    _mm_store_pd(inputMemory + 2 * s, y1[s - 1]);
            }
        }
    };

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
