#pragma once

#include "pyravin_dsp/oversampling/PolyphaseIIR2XResampler.h"

namespace Pyravin
{

/** Doubles the sample rate: every input sample enters both all-pass paths; path A gives output sample 2k
    and path B output sample 2k + 1, which is the half-band filter applied to the zero-stuffed input. */
template <typename T, InstructionSet Set>
class PolyphaseIIR2XUpsampler : public PolyphaseIIR2XResampler<T, Set>
{
    using Base = PolyphaseIIR2XResampler<T, Set>;

public:
    PolyphaseIIR2XUpsampler(const T* coefsA, const T* coefsB, int n) : Base(coefsA, coefsB, n) {}
    ~PolyphaseIIR2XUpsampler() override = default;

    /** n samples at the lower rate into 2n samples at the higher rate; out is 16-byte aligned. */
    void upsample(const T* in, T* out, int n) noexcept { run(in, out, n, this->leftInput, this->leftOutput); }

    void upsample(const T* inL, const T* inR, T* outL, T* outR, int n) noexcept
    {
#if defined(__SSE2__)
        // Both channels in one pass, so that their recursions overlap.
        if constexpr (Base::vectorised)
            if (n > 0)
            {
                const typename Base::Channel channels[2] = {
                    {inL, outL, nullptr, this->leftInput, this->leftOutput},
                    {inR, outR, nullptr, this->rightInput, this->rightOutput}};
                if (this->template runAllSectionsFor<true>(channels, n))
                    return;
            }
#endif
        run(inL, outL, n, this->leftInput, this->leftOutput);
        run(inR, outR, n, this->rightInput, this->rightOutput);
    }

private:
    // Section by section over the whole block, in place in the output after the first section.
    void run(const T* in, T* out, int n, T* inputMemory, T* outputMemory) noexcept
    {
        if (n <= 0)
            return;
        if (this->count <= 0)
        {
            for (int k = 0; k < n; ++k)
                out[2 * k] = out[2 * k + 1] = in[k];
            return;
        }
#if defined(__SSE2__)
        if constexpr (Base::vectorised)
        {
            const typename Base::Channel channels[1] = {{in, out, nullptr, inputMemory, outputMemory}};
            if (this->template runAllSectionsFor<true>(channels, n))
                return;
        }
#endif
        for (int s = 0; s < this->count; ++s)
            Base::runSection(in, out, n, this->coefficients[2 * s], this->coefficients[2 * s + 1],
                             inputMemory + 2 * s, outputMemory + 2 * s, s == 0, T(1));
    }
};

} // namespace Pyravin
