#pragma once

#include "pyravin_core/services/Result.h"
#include "pyravin_core/text/String.h"

#include <cstdint>
#include <vector>

namespace Pyravin
{

/**
 * The user impulse-response files of the IR loader: checking a path before it is accepted and turning the
 * file into a kernel. Only the first channel and at most maxFrames frames are used; the kernel is resampled
 * to the processing rate when the file's rate differs, normalised to a magnitude sum of 4 and turned so that
 * its first extreme peak is positive.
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

    /** "OK", or a failure naming the file: " does not exist", " is not a valid audio format" (also for
        anything but a regular file within the size cap, and for a file whose samples end before its header
        says), " is empty", or " holds no usable impulse response" (all zeros, or non-finite samples). The
        samples the load would use are read in full. */
    static Result check(const String& path);

    /** The normalised kernel at processorRate, or false (kernel untouched) when the file cannot be used. */
    static bool load(const String& path, float processorRate, std::vector<float>& kernel);

    /** Normalises samples to a magnitude sum of 4, negated when the smallest sample (first occurrence) comes
        before the largest one. False, and samples untouched, when the sum is 0 or not finite. */
    static bool normalise(std::vector<float>& samples);
};

} // namespace Pyravin
