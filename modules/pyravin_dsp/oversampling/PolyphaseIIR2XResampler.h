#pragma once

#include "pyravin_dsp/simd/InstructionSet.h"

#include "pyravin_core/memory/AlignedVector.h"
#include "pyravin_dsp/oversampling/BasePolyphaseIIR2XResampler.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Pyravin
{

/** Coefficients and memories of one half-band stage. Everything is held as pairs (path A, path B): pair s
    of the coefficients is (a_s, b_s) and pair s of a memory is the previous input (x1) or output (y1) of
    all-pass section s on both paths. Every section computes y = c (x - y1) + x1. With InstructionSet::SSE2
   and doubles, the two all-pass paths run in the two lanes of one 128-bit vector; any other combination runs
   the same recursion lane by lane. */
template <typename T, InstructionSet Set>
class PolyphaseIIR2XResampler : public BasePolyphaseIIR2XResampler<T>
{
public:
    PolyphaseIIR2XResampler(const T* coefsA, const T* coefsB, int n)
        : BasePolyphaseIIR2XResampler<T>(coefsA, coefsB, n), count(n)
    {
        coefficients = allocatePairs(n);
        leftInput = allocatePairs(n);
        leftOutput = allocatePairs(n);
        rightInput = allocatePairs(n);
        rightOutput = allocatePairs(n);
        for (int s = 0; s < n; ++s)
        {
            coefficients[2 * s] = coefsA[s];
            coefficients[2 * s + 1] = coefsB[s];
        }
        resetMemory();
    }

    PolyphaseIIR2XResampler(const PolyphaseIIR2XResampler&) = delete;
    PolyphaseIIR2XResampler& operator=(const PolyphaseIIR2XResampler&) = delete;

    virtual void resetMemory() noexcept
    {
        clearPairs(leftInput);
        clearPairs(leftOutput);
        clearPairs(rightInput);
        clearPairs(rightOutput);
    }

    virtual void resetCoeffs() noexcept { clearPairs(coefficients); }

    virtual void setBlockSize(int) noexcept {}

    virtual ~PolyphaseIIR2XResampler()
    {
        std::free(coefficients);
        std::free(leftInput);
        std::free(leftOutput);
        std::free(rightInput);
        std::free(rightOutput);
    }

    int getCount() const noexcept { return count; }
    const T* getCoefficientPairs() const noexcept { return coefficients; }

    template <typename, InstructionSet>
    friend class PolyphaseIIRTwoStagePasses;

protected:
    static constexpr bool vectorised =
#if defined(__SSE2__)
        std::is_same_v<T, double> && Set == InstructionSet::SSE2;
#else
        false;
#endif

    /** Runs section s over numPairs pairs of buf in place (scaled by outputGain when writing, while the
        memory keeps the unscaled output). When broadcastInput is set, section s reads in[k] on both lanes
        instead of the buffer. */
    static void runSection(const T* in, T* buf, int numPairs, T c0, T c1, T* x1Pair, T* y1Pair,
                           bool broadcastInput, T outputGain) noexcept
    {
#if defined(__SSE2__)
        if constexpr (vectorised)
        {
            const __m128d c = _mm_set_pd(c1, c0);
            const __m128d gain = _mm_set1_pd(outputGain);
            __m128d x1 = _mm_load_pd(x1Pair);
            __m128d y1 = _mm_load_pd(y1Pair);
            if (broadcastInput)
            {
                for (int k = 0; k < numPairs; ++k)
                {
                    const __m128d x = _mm_set1_pd(in[k]);
                    y1 = _mm_add_pd(_mm_mul_pd(c, _mm_sub_pd(x, y1)), x1);
                    x1 = x;
                    _mm_store_pd(buf + 2 * k, y1);
                }
            }
            else if (outputGain == T(1))
            {
                for (int k = 0; k < numPairs; ++k)
                {
                    const __m128d x = _mm_load_pd(buf + 2 * k);
                    y1 = _mm_add_pd(_mm_mul_pd(c, _mm_sub_pd(x, y1)), x1);
                    x1 = x;
                    _mm_store_pd(buf + 2 * k, y1);
                }
            }
            else
            {
                for (int k = 0; k < numPairs; ++k)
                {
                    const __m128d x = _mm_load_pd(buf + 2 * k);
                    y1 = _mm_add_pd(_mm_mul_pd(c, _mm_sub_pd(x, y1)), x1);
                    x1 = x;
                    _mm_store_pd(buf + 2 * k, _mm_mul_pd(y1, gain));
                }
            }
            _mm_store_pd(x1Pair, x1);
            _mm_store_pd(y1Pair, y1);
            return;
        }
#endif
        T xa = x1Pair[0], xb = x1Pair[1];
        T ya = y1Pair[0], yb = y1Pair[1];
        for (int k = 0; k < numPairs; ++k)
        {
            const T inA = broadcastInput ? in[k] : buf[2 * k];
            const T inB = broadcastInput ? in[k] : buf[2 * k + 1];
            ya = c0 * (inA - ya) + xa;
            yb = c1 * (inB - yb) + xb;
            xa = inA;
            xb = inB;
            buf[2 * k] = ya * outputGain;
            buf[2 * k + 1] = yb * outputGain;
        }
        x1Pair[0] = xa;
        x1Pair[1] = xb;
        y1Pair[0] = ya;
        y1Pair[1] = yb;
    }

#if defined(__SSE2__)
    /** One channel of a kernel call: its input (upsampling), pair buffer, output (downsampling) and the
        stage memories it uses. */
    struct Channel
    {
        const T* in;
        T* buf;
        T* out;
        T* inputMemory;
        T* outputMemory;
    };

    /** The N sections of one stage on one channel with their states in registers. Section s's previous
        input is section s - 1's previous output, so only section 0 keeps its own; the memories are written
        back in their full form by store(). */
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

        /** y = c (x - y1) + x1 through every section. */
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

    /** All sections for one pair after another with the section states in registers, for one or two
        channels side by side (independent recursions the processor can overlap). Gives the same numbers as
        running section by section over the block: each section sees the same inputs in the same order.
        Upsampling (broadcastInput) writes every output pair to buf; downsampling combines path A of pair k
        with path B of pair k - 1 into out[k], the last section's output scaled by one half. */
    template <int N, bool broadcastInput, int C>
    static void runAllSections(const Channel (&channels)[C], int numPairs, const T* coefs) noexcept
    {
        Chain<N> chains[C];
        double previousB[C];
        for (int ch = 0; ch < C; ++ch)
        {
            chains[ch].load(coefs, channels[ch].inputMemory, channels[ch].outputMemory);
            previousB[ch] = chains[ch].halfLastB();
        }
        const __m128d half = _mm_set1_pd(0.5);
        for (int k = 0; k < numPairs; ++k)
        {
            for (int ch = 0; ch < C; ++ch)
            {
                const Channel& channel = channels[ch];
                const __m128d x = chains[ch].run(broadcastInput ? _mm_set1_pd(channel.in[k])
                                                                : _mm_load_pd(channel.buf + 2 * k));
                if constexpr (broadcastInput)
                {
                    _mm_store_pd(channel.buf + 2 * k, x);
                }
                else
                {
                    const __m128d scaled = _mm_mul_pd(x, half);
                    channel.out[k] = _mm_cvtsd_f64(scaled) + previousB[ch];
                    previousB[ch] = _mm_cvtsd_f64(_mm_unpackhi_pd(scaled, scaled));
                }
            }
        }
        for (int ch = 0; ch < C; ++ch)
            chains[ch].store();
    }

    /** Runs runAllSections for the counts the designs use (1 to 8 per path); false for any other count. */
    template <bool broadcastInput, int C>
    bool runAllSectionsFor(const Channel (&channels)[C], int numPairs) const noexcept
    {
        switch (count)
        {
        case 1:
            runAllSections<1, broadcastInput>(channels, numPairs, coefficients);
            return true;
        case 2:
            runAllSections<2, broadcastInput>(channels, numPairs, coefficients);
            return true;
        case 3:
            runAllSections<3, broadcastInput>(channels, numPairs, coefficients);
            return true;
        case 4:
            runAllSections<4, broadcastInput>(channels, numPairs, coefficients);
            return true;
        case 5:
            runAllSections<5, broadcastInput>(channels, numPairs, coefficients);
            return true;
        case 6:
            runAllSections<6, broadcastInput>(channels, numPairs, coefficients);
            return true;
        case 7:
            runAllSections<7, broadcastInput>(channels, numPairs, coefficients);
            return true;
        case 8:
            runAllSections<8, broadcastInput>(channels, numPairs, coefficients);
            return true;
        default:
            return false;
        }
    }
#endif

    int count = 0;
    T* coefficients = nullptr;
    T* leftInput = nullptr;
    T* leftOutput = nullptr;
    T* rightInput = nullptr;
    T* rightOutput = nullptr;

private:
    static T* allocatePairs(int n)
    {
        return static_cast<T*>(AlignedMemory::allocate(2 * (n > 0 ? n : 1), sizeof(T), 16));
    }

    void clearPairs(T* pairs) noexcept
    {
        std::memset(pairs, 0, sizeof(T) * 2 * (count > 0 ? count : 1));
    }
};

} // namespace Pyravin
