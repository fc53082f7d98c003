#pragma once

#include "pyravin_core/services/Result.h"
#include "pyravin_core/text/String.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace Pyravin
{

/**
 * The user impulse-response files of the IR loader: checking a path before it is accepted and turning the
 * file into a kernel. Only the first channel and at most maxFrames frames are used; the kernel is resampled
 * to the processing rate when the file's rate differs, normalised to a magnitude sum of 4 and turned so that
 * its first extreme peak is positive.
 *
 * The check and the load are one preparation (prepare), so that a file the check accepts always loads: a path
 * is refused with a message, and the kernel playing stays, whenever the load would fail.
 */
struct ImpulseResponseFile
{
    static constexpr uint32_t maxFrames = 20000;
    /** Larger files are refused: a path from a preset or the service must not make the loader read
        without bound. */
    static constexpr long long maxFileBytes = 256ll * 1024 * 1024;
    static constexpr float kernelMagnitudeSum = 4.0f;
    /** Longest kernel after resampling (a rate ratio of 16): a file that claims a tiny sample rate must not
        make the loader allocate without bound. */
    static constexpr double maxResampledLength = 16.0 * maxFrames;

    /** The sample rates an impulse response may have (of a file or of a built-in cabinet's grid). */
    static constexpr double minimumSampleRate = 8000.0;
    static constexpr double maximumSampleRate = 384000.0;
    /** The largest sample magnitude accepted (+60 dB above full scale): finite values near the float
        range would overflow the interpolation, the resampling and the normalisation. */
    static constexpr float maximumSampleMagnitude = 1000.0f;
    /** The smallest magnitude sum a kernel may have to be normalised (about 8 steps of a 24-bit file):
        a quieter response, such as one of subnormal samples, is noise and would normalise to Inf or NaN. */
    static constexpr double minimumMagnitudeSum = 1e-6;

    /** Whether the rate lies within minimumSampleRate .. maximumSampleRate (NaN does not). */
    static bool isUsableSampleRate(double rate) noexcept
    {
        return rate >= minimumSampleRate && rate <= maximumSampleRate;
    }
    /** Whether every sample is finite and within maximumSampleMagnitude. */
    static bool hasUsableSamples(const float* samples, uint32_t count) noexcept
    {
        for (uint32_t i = 0; i < count; ++i)
            if (!(std::fabs(samples[i]) <= maximumSampleMagnitude)) // NaN fails too
                return false;
        return true;
    }

    /** Reads, checks, resamples and normalises the file into the kernel at processorRate. "OK", or a
        failure naming the file, with the kernel untouched: " does not exist", " is not a valid audio
        format" (also for anything but a regular file within the size cap, and for a file whose samples end
        before its header says), " is empty", " has a sample rate outside 8000 to 384000 Hz", " holds no
        usable impulse response" (non-finite samples or samples beyond maximumSampleMagnitude), or " is too
        quiet to be normalised" (all zeros, or a magnitude sum below minimumMagnitudeSum). */
    static Result prepare(const String& path, float processorRate, std::vector<float>& kernel);

    /** prepare without keeping the kernel. */
    static Result check(const String& path, float processorRate);

    /** The normalised kernel at processorRate, or false (kernel untouched) when prepare refuses the file. */
    static bool load(const String& path, float processorRate, std::vector<float>& kernel);

    /** Normalises samples to a magnitude sum of 4, negated when the smallest sample (first occurrence) comes
        before the largest one. False, and samples untouched, when the sum is below minimumMagnitudeSum or
        not finite. */
    static bool normalise(std::vector<float>& samples);
};

} // namespace Pyravin
