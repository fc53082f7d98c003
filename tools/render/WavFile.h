#pragma once

#include <string>
#include <vector>

namespace Pyravin::Render
{

/** Audio held in memory for the render tool: one vector of samples per channel, all of the same length. */
struct AudioData
{
    double sampleRate = 0.0;
    std::vector<std::vector<float>> channels;

    int getNumChannels() const noexcept { return static_cast<int>(channels.size()); }
    int getNumSamples() const noexcept { return channels.empty() ? 0 : static_cast<int>(channels[0].size()); }
};

/** A small reader and writer of RIFF WAVE files. Reads integer PCM of 8, 16, 24 and 32 bits and IEEE float of
    32 and 64 bits, plain or in the extensible format, in any channel count; writes 32-bit IEEE float with a
    "fact" chunk. Integers are scaled to [-1, 1) by 2^(bits - 1); 8-bit data is unsigned with its zero at 128.
    A data chunk that claims more bytes than the file holds (a recording cut short or a streamed header) is
    read up to the end of the file. */
class WavFile
{
public:
    /** What write() stores: 32-bit IEEE float, or 16-bit integers (samples rounded and clipped to the 16-bit
        range, for small test assets). */
    enum class SampleFormat
    {
        float32,
        pcm16
    };

    /** False with a message in error when the file is missing, not a WAVE file or in an encoding we do not
        read; audio is then left empty. */
    static bool read(const std::string& path, AudioData& audio, std::string& error);

    /** The same from bytes in memory. */
    static bool read(const std::vector<unsigned char>& bytes, AudioData& audio, std::string& error);

    /** 32-bit float (or 16-bit integer) at the audio's rate; false with a message when the file cannot be
        written or the data is larger than a WAVE file can hold. */
    static bool write(const std::string& path, const AudioData& audio, std::string& error,
                      SampleFormat format = SampleFormat::float32);

    /** The bytes write() would store, in memory. */
    static bool encode(const AudioData& audio, std::vector<unsigned char>& bytes, std::string& error,
                       SampleFormat format = SampleFormat::float32);
};

} // namespace Pyravin::Render
