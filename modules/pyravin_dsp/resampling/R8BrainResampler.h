#pragma once

#include <cstddef>
#include <vector>

namespace Pyravin
{

/** Converts a whole signal, held in memory, from one sample rate to another in one call: the
    impulse-response loader's rate conversion. The conversion is libsoxr's linear-phase
    resampler set to a 2 % transition band below the lower Nyquist frequency and about 180 dB of
    stop-band attenuation (the quality the impulse responses were specified with). The output is
    aligned with the input (no filter delay); input before its start and beyond its end counts as
    zeros, so any destination length is filled completely, and the conversion is time-invariant at
    the edges too: a signal with silence in front converts to the same samples, shifted. Heavy and
    allocating: for loading, never per block. */
class R8BrainResampler
{
public:
    /** Resamples srcLength samples at srcRate into exactly dstLength samples at dstRate.
        Throws std::runtime_error (dst untouched) when the converter cannot be built. */
    template <typename TIn, typename TOut>
    static void resample(const TIn* src, int srcLength, TOut* dst, int dstLength, float srcRate,
                         float dstRate)
    {
        std::vector<double> in(src, src + (srcLength > 0 ? srcLength : 0));
        std::vector<double> out(static_cast<size_t>(dstLength > 0 ? dstLength : 0));
        resampleDouble(in.data(), static_cast<int>(in.size()), out.data(), static_cast<int>(out.size()),
                       srcRate, dstRate);
        for (size_t i = 0; i < out.size(); ++i)
            dst[i] = static_cast<TOut>(out[i]);
    }

    static void resample(const float* src, int srcLength, float* dst, int dstLength, float srcRate,
                         float dstRate);

private:
    static void resampleDouble(const double* src, int srcLength, double* dst, int dstLength, float srcRate,
                               float dstRate);
};

} // namespace Pyravin
