/*
 * Turns an audio file into a normalised convolution kernel through a chain of checks that stops at
 * the first failure. Checking and loading both run the same preparation and differ only in whether
 * the caller receives the kernel. The work happens in a local vector that is moved to the caller
 * last, so a refusal leaves the caller's kernel as it was.
 */
#include "pyravin_audio/cabinet/ImpulseResponseFile.h"

#include "pyravin_audio/files/AudioFile.h"
#include "pyravin_core/files/File.h"
#include "pyravin_core/files/RegularFileReader.h"
#include "pyravin_dsp/resampling/R8BrainResampler.h"

#include <algorithm>
#include <cmath>

namespace Pyravin
{

Result ImpulseResponseFile::prepare(const String& path, float processorRate, std::vector<float>& kernel)
{
    const File file(path);
    const String prefix = String("File: ") + file.getFullPath();
    if (!file.exists())
        return Result(false, prefix + " does not exist", 0);
    AudioFile reader;
    // The size check must come first: the short-circuit keeps a refused file from reaching Load.
    if (!RegularFileReader::check(file.getFullPath(), maxFileBytes).success ||
        reader.Load(file.getFullPath().toStdString().c_str(), 0, maxFrames, false) != AudioFile::ok)
        return Result(false, prefix + " is not a valid audio format", 0);
    const float* first = reader.GetSafePt(0, false);
    if (reader.GetChannels() < 1 || reader.GetSize() < 1 || first == nullptr)
        return Result(false, prefix + " is empty", 0);
    if (!isUsableSampleRate(reader.GetRate()))
        return Result(false, prefix + " has a sample rate outside 8000 to 384000 Hz", 0);
    if (!hasUsableSamples(first, reader.GetSize()))
        return Result(false, prefix + " holds no usable impulse response", 0);

    const auto frames = static_cast<int>(reader.GetSize());
    std::vector<float> samples;
    // The processor rate is truncated before comparing, so 44100.5 Hz still takes a 44100 Hz file
    // without resampling.
    if (static_cast<float>(reader.GetRate()) == std::trunc(processorRate))
    {
        samples.assign(first, first + frames);
    }
    else
    {
        const float ratio = processorRate / static_cast<float>(reader.GetRate());
        // 1000 frames from 44100 to 96000 Hz give 2176.87, hence 2177 samples.
        const double length = std::trunc(static_cast<double>(static_cast<float>(frames) * ratio)) + 1.0;
        // Written negated so that NaN is refused too, before the cast to size_t, which is
        // undefined for values out of range.
        if (!(length >= 1.0 && length <= maxResampledLength))
            return Result(false, prefix + " holds no usable impulse response", 0);
        // A failed allocation also ends here as a refusal instead of escaping to the caller.
        try
        {
            samples.assign(static_cast<size_t>(length), 0.0f);
            R8BrainResampler::resample(first, frames, samples.data(), static_cast<int>(samples.size()),
                                       static_cast<float>(reader.GetRate()), processorRate);
        }
        catch (const std::exception&)
        {
            return Result(false, prefix + " holds no usable impulse response", 0);
        }
    }
    if (!normalise(samples))
        return Result(false, prefix + " is too quiet to be normalised", 0);
    kernel = std::move(samples);
    return Result(true, "OK", 0);
}

Result ImpulseResponseFile::check(const String& path, float processorRate)
{
    std::vector<float> kernel;
    return prepare(path, processorRate, kernel);
}

bool ImpulseResponseFile::load(const String& path, float processorRate, std::vector<float>& kernel)
{
    return prepare(path, processorRate, kernel).success;
}

bool ImpulseResponseFile::normalise(std::vector<float>& samples)
{
    if (samples.empty())
        return false;
    size_t largest = 0, smallest = 0;
    double sum = 0.0;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        // Strict comparisons keep the first of equal peaks, which the sign choice below relies on.
        if (samples[i] > samples[largest])
            largest = i;
        if (samples[i] < samples[smallest])
            smallest = i;
        sum += std::fabs(static_cast<double>(samples[i]));
    }
    if (!(sum >= minimumMagnitudeSum) || !std::isfinite(sum))
        return false;
    const auto scale = static_cast<float>(1.0 / sum);
    // For {-1, 0.5, 0.5} the smallest comes first and the sum is 2, so the factor is 0.5 x -4 and
    // the result {2, -1, -1}.
    const float sign = smallest < largest ? -kernelMagnitudeSum : kernelMagnitudeSum;
    for (float& s : samples)
        s = s * scale * sign;
    return true;
}

} // namespace Pyravin
