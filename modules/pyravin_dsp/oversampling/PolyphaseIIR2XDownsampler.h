#pragma once

#include "pyravin_dsp/oversampling/PolyphaseIIR2XResampler.h"

namespace Pyravin
{

/** Halves the sample rate: the input is taken as pairs (x[2k] on path A, x[2k + 1] on path B), and output
    sample k is half the sum of path A of pair k and path B of pair k - 1, which is the half-band filter
    followed by decimation. The input buffer (16-byte aligned) is overwritten. */
template <typename T, InstructionSet Set>
class PolyphaseIIR2XDownsampler : public PolyphaseIIR2XResampler<T, Set>
{
    using Base = PolyphaseIIR2XResampler<T, Set>;

public:
    PolyphaseIIR2XDownsampler(const T* coefsA, const T* coefsB, int n) : Base(coefsA, coefsB, n) {}
    ~PolyphaseIIR2XDownsampler() override = default;

    /** numInputSamples (= 2n) samples at the higher rate into n samples at the lower rate. */
    void downsample(T* in, T* out, int numInputSamples) noexcept
    {
        run(in, out, numInputSamples / 2, this->leftInput, this->leftOutput);
    }

    void downsample(T* inL, T* inR, T* outL, T* outR, int numInputSamples) noexcept
    {
#if defined(__SSE2__)
        // Both channels in one pass, so that their recursions overlap.
        if constexpr (Base::vectorised)
            if (numInputSamples / 2 > 0)
            {
                const typename Base::Channel channels[2] = {
                    {nullptr, inL, outL, this->leftInput, this->leftOutput},
                    {nullptr, inR, outR, this->rightInput, this->rightOutput}};
                if (this->template runAllSectionsFor<false>(channels, numInputSamples / 2))
                    return;
            }
#endif
        run(inL, outL, numInputSamples / 2, this->leftInput, this->leftOutput);
        run(inR, outR, numInputSamples / 2, this->rightInput, this->rightOutput);
    }

private:
    void run(T* buf, T* out, int n, T* inputMemory, T* outputMemory) noexcept
    {
        if (n <= 0)
            return;
        const int last = this->count - 1;
        if (last < 0)
        {
            // A stage without sections has no filter: average each pair.
            for (int k = 0; k < n; ++k)
                out[k] = T(0.5) * (buf[2 * k] + buf[2 * k + 1]);
            return;
        }

#if defined(__SSE2__)
        if constexpr (Base::vectorised)
        {
            const typename Base::Channel channels[1] = {{nullptr, buf, out, inputMemory, outputMemory}};
            if (this->template runAllSectionsFor<false>(channels, n))
                return;
        }
#endif
        // Path B's last output of the previous block, before this block overwrites the memory.
        out[0] = T(0.5) * outputMemory[2 * last + 1];
        for (int s = 0; s < last; ++s)
            Base::runSection(nullptr, buf, n, this->coefficients[2 * s], this->coefficients[2 * s + 1],
                             inputMemory + 2 * s, outputMemory + 2 * s, false, T(1));
        Base::runSection(nullptr, buf, n, this->coefficients[2 * last], this->coefficients[2 * last + 1],
                         inputMemory + 2 * last, outputMemory + 2 * last, false, T(0.5));

        out[0] += buf[0];
        for (int k = 1; k < n; ++k)
            out[k] = buf[2 * k] + buf[2 * k - 1];
    }
};

} // namespace Pyravin
