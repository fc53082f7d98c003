#include "pyravin_audio/cabinet/ImpulseResponseFile.h"

#include "pyravin_audio/files/AudioFile.h"
#include "pyravin_core/files/File.h"
#include "pyravin_dsp/resampling/R8BrainResampler.h"

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

namespace Pyravin
{

namespace
{
/** Whether the path names a regular file within the size cap (no FIFO, device or folder). */
bool isAcceptableFile(const String& path)
{
    struct stat info;
    return ::stat(path.toStdString().c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           static_cast<long long>(info.st_size) <= ImpulseResponseFile::maxFileBytes;
}

bool isUsable(const float* samples, uint32_t count)
{
    bool nonZero = false;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!std::isfinite(samples[i]))
            return false;
        nonZero = nonZero || samples[i] != 0.0f;
    }
    return nonZero;
}
} // namespace

Result ImpulseResponseFile::check(const String& path)
{
    const File file(path);
    const String prefix = String("File: ") + file.getFullPath();
    if (!file.exists())
        return Result(false, prefix + " does not exist", 0);
    AudioFile reader;
    if (!isAcceptableFile(file.getFullPath()) ||
        reader.Load(file.getFullPath().toStdString().c_str(), 0, maxFrames, false) != AudioFile::ok ||
        (reader.GetSize() > 0 && reader.GetRate() == 0))
        return Result(false, prefix + " is not a valid audio format", 0);
    if (reader.GetChannels() < 1 || reader.GetSize() < 1)
        return Result(false, prefix + " is empty", 0);
    if (!isUsable(reader.GetSafePt(0, false), reader.GetSize()))
        return Result(false, prefix + " holds no usable impulse response", 0);
    return Result(true, "OK", 0);
}

bool ImpulseResponseFile::load(const String& path, float processorRate, std::vector<float>& kernel)
{
    const File file(path);
    AudioFile reader;
    if (!isAcceptableFile(file.getFullPath()) ||
        reader.Load(file.getFullPath().toStdString().c_str(), 0, maxFrames, false) != AudioFile::ok ||
        reader.GetSize() < 1 || reader.GetRate() == 0)
        return false;
    const float* first = reader.GetSafePt(0, false);
    const auto frames = static_cast<int>(reader.GetSize());
    if (first == nullptr || !isUsable(first, reader.GetSize()))
        return false;

    std::vector<float> samples;
    if (static_cast<float>(reader.GetRate()) == std::trunc(processorRate))
    {
        samples.assign(first, first + frames);
    }
    else
    {
        const float ratio = processorRate / static_cast<float>(reader.GetRate());
        const double length = std::trunc(static_cast<double>(static_cast<float>(frames) * ratio)) + 1.0;
        if (!(length >= 1.0 && length <= maxResampledLength))
            return false;
        samples.assign(static_cast<size_t>(length), 0.0f);
        try
        {
            R8BrainResampler::resample(first, frames, samples.data(), static_cast<int>(samples.size()),
                                       static_cast<float>(reader.GetRate()), processorRate);
        }
        catch (const std::exception&)
        {
            return false;
        }
    }
    if (!normalise(samples))
        return false;
    kernel = std::move(samples);
    return true;
}

bool ImpulseResponseFile::normalise(std::vector<float>& samples)
{
    if (samples.empty())
        return false;
    size_t largest = 0, smallest = 0;
    float sum = 0.0f;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        if (samples[i] > samples[largest])
            largest = i;
        if (samples[i] < samples[smallest])
            smallest = i;
        sum += std::fabs(samples[i]);
    }
    if (!(sum > 0.0f) || !std::isfinite(sum))
        return false;
    const float scale = 1.0f / sum;
    const float sign = smallest < largest ? -kernelMagnitudeSum : kernelMagnitudeSum;
    for (float& s : samples)
        s = s * scale * sign;
    return true;
}

} // namespace Pyravin
