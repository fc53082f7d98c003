// libFuzzer harness of the WAV/AIFF reader: any bytes, loaded whole, header only and through a frame
// window, must give a result code without a sanitizer finding; a successful load's samples must all be
// readable. Build and run with tools/fuzz/run-audio-file-fuzzer.sh.

#include "pyravin_audio/files/AudioFile.h"

#include <cstdint>
#include <cstdlib>

namespace
{
void checkLoaded(const Pyravin::AudioFile& file, int result, bool headerOnly)
{
    if (result != 0)
        return;
    const float* first = file.GetSafePt(0, false);
    if (headerOnly && first != nullptr)
        std::abort();
    if (first == nullptr)
        return;
    if (file.GetChannels() == 0 || file.GetSize() == 0)
        std::abort();
    volatile float sink = 0.0f;
    for (uint32_t k = 0; k < file.GetChannels(); ++k)
    {
        const float* channel = file.GetSafePt(k, false);
        for (uint32_t i = 0; i < file.GetSize(); ++i)
            sink = sink + channel[i];
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Pyravin::AudioFile;
    const auto length = static_cast<uint32_t>(size);
    AudioFile file;
    checkLoaded(file, file.LoadFromMemory(data, length, 0, 0, false), false);
    checkLoaded(file, file.LoadFromMemory(data, length, 0, 0, true), true);
    checkLoaded(file, file.LoadFromMemory(data, length, 3, 17, false), false);
    checkLoaded(file, file.LoadFromMemory(data, length, 0, 20000, false), false);
    return 0;
}
