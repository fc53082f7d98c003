/*
 * Stress test for changing modes, routing and temporary settings on one thread while another
 * processes blocks. The input is constant and the processor has no memory, so a block handled in a
 * single mode comes out as one repeated value. The audio thread counts blocks that break this
 * rule, and the main thread checks the count after joining it.
 */
#include "pyravin_audio/processors/SpecializedAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using Pyravin::AudioProcessor;
using Mode = AudioProcessor::ProcessingMode;
using Routing = AudioProcessor::RoutingMode;

namespace
{
/** Memoryless gain of 2: every block comes out as 2 x in (Process), in (Bypass, or a tail of silence added to
    the dry input) or 0 (Mute, post-mute), whatever mode the other thread has just set. */
class Doubler : public Pyravin::SpecializedAudioProcessor<double>
{
public:
    // The test's blocks of 200 samples stay below this block size of 256.
    Doubler() : Pyravin::SpecializedAudioProcessor<double>(2, 2, 48000.0f) { setBlockSize(256); }

protected:
    void onProcessMono(const double* in, double* out, int n) override
    {
        for (int i = 0; i < n; ++i)
            out[i] = 2.0 * in[i];
    }
    void onProcessStereo(const double* inL, const double* inR, double* outL, double* outR, int n) override
    {
        onProcessMono(inL, outL, n);
        onProcessMono(inR, outR, n);
    }
};

// True when the block holds one value throughout and that value is 2 x in, in or 0. A mode change
// taking effect inside a block would leave two values. Exact comparison works because 0.25 and its
// double are exact in float and double.
bool isOneOfTheModes(const std::vector<float>& out, float in)
{
    const float first = out[0];
    if (first != 2.0f * in && first != in && first != 0.0f)
        return false;
    for (float x : out)
        if (x != first)
            return false;
    return true;
}
} // namespace

TEST(AudioProcessorThreadSafety, ModesRebindWhileAnotherThreadProcesses)
{
    Doubler processor;
    // 2 ms at 48 kHz is 96 samples, less than one block, so temporary modes also run out by
    // themselves during the test.
    processor.setTemporaryProcessingModeSettings(2.0f, Mode::Process, false);
    std::atomic<bool> running{true};
    std::atomic<int> torn{0};

    std::thread audio(
        [&]
        {
            std::vector<float> in(200, 0.25f), outL(200), outR(200);
            const float* inputs[] = {in.data(), in.data()};
            float* outputs[] = {outL.data(), outR.data()};
            int blocks = 0;
            // At least 2000 blocks run, even if the main thread finishes its rounds first.
            while (running.load(std::memory_order_relaxed) || blocks < 2000)
            {
                if (blocks % 2 == 0)
                    processor.processMono(in.data(), outL.data(), 200);
                else
                    processor.processMultichannel(inputs, outputs, 2, 2, 200);
                // Just the left output is checked, because with the mono routing the multichannel
                // entry does not write the second one.
                if (!isOneOfTheModes(outL, 0.25f))
                    torn.fetch_add(1);
                ++blocks;
            }
        });

    const Mode::Value modes[] = {Mode::Bypass,        Mode::Process,           Mode::Mute,
                                 Mode::TemporaryTail, Mode::TemporaryPostMute, Mode::Process};
    // The settings change with periods of 2 to 7 rounds, so their combination repeats after 420
    // rounds and 3000 rounds go through the full cycle seven times.
    for (int round = 0; round < 3000; ++round)
    {
        processor.setProcessingMode(modes[round % 6]);
        processor.setMasterProcessingMode(round % 7 == 0 ? Mode::Bypass : Mode::Process, round % 2 == 0);
        processor.setRoutingMode(round % 3 == 0 ? Routing::Stereo : Routing::Mono);
        processor.setTemporaryProcessingModeSettings(1.0f + float(round % 5), Mode::Process, round % 4 == 0);
        (void)processor.getLatency();
    }
    // The flag must be cleared before the join, or the audio loop would not end.
    running = false;
    audio.join();
    EXPECT_EQ(torn.load(), 0);
}
