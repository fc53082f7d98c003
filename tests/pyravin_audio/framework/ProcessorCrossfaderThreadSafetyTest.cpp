/*
 * Stresses the crossfader with two threads setting the same faded parameter while the main thread
 * plays the audio thread and processes blocks. The engine outputs its level as a constant, so the
 * output can move only as fast as a fade moves it. The loop tracks the largest step between
 * neighbouring samples, also across block borders, and compares it with the slope of the steepest
 * possible fade.
 */
#include "pyravin_audio/crossfade/ProcessorCrossfader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace Pyravin;

namespace
{
/** Outputs its level, so that any jump in the output beyond the fade's slope is a glitch. */
class ConstantEngine
{
public:
    explicit ConstantEngine(float rate) : sampleRate(rate) {}
    void setParameter(int kind, float value)
    {
        if (kind == 0)
            level = value;
    }
    float getParameter(int kind) const noexcept { return kind == 0 ? level : 0.0f; }
    float getSampleRate() const noexcept { return sampleRate; }
    void setSampleRate(float rate) { sampleRate = rate; }
    void resetMemory() noexcept {}
    void process(const float*, float* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = level;
    }

private:
    float level = 0.0f;
    float sampleRate;
};
} // namespace

TEST(ProcessorCrossfaderThreadSafety, TwoWritersAndTheAudioThreadGlideWithoutJumps)
{
    // 32 samples at 1 kHz: no step may exceed the largest level change over 32 samples.
    ProcessorCrossfader<ConstantEngine, float> crossfader(
        new ConstantEngine(1000.0f), new ConstantEngine(1000.0f), 32.0f, static_cast<ScaleType>(0));
    crossfader.addCrossfadedParameter(0);
    crossfader.setBlockSize(16);

    std::atomic<int> writersDone{0};
    auto writer = [&](float base)
    {
        for (int i = 0; i < 5000; ++i)
        {
            crossfader.setParameter(0, base + 0.25f * static_cast<float>(i % 3));
            std::this_thread::yield();
        }
        writersDone.fetch_add(1);
    };
    std::thread gui(writer, 0.0f);  // levels 0, 0.25, 0.5
    std::thread midi(writer, 0.5f); // levels 0.5, 0.75, 1

    std::vector<float> input(16, 0.0f), output(16);
    // Matches the engines' starting level, so the first sample adds no false step.
    float previous = 0.0f;
    float largestStep = 0.0f;
    int fades = 0;
    // Runs at least 2000 blocks, and longer if needed, until both writers have finished.
    for (int block = 0; block < 2000 || writersDone.load() < 2; ++block)
    {
        const bool wasFading = crossfader.isFading();
        crossfader.process(input.data(), output.data(), 16);
        // Counts fade starts. A fade lasts 32 samples, two blocks of 16, so a new one is still
        // running after its first block.
        fades += !wasFading && crossfader.isFading();
        for (float y : output)
        {
            ASSERT_TRUE(y >= 0.0f && y <= 1.0f) << y;
            largestStep = std::max(largestStep, std::abs(y - previous));
            previous = y;
        }
    }
    gui.join();
    midi.join();
    // The largest change, 0 to 1, spread over 32 samples gives 0.03125 per sample; the small extra
    // allows for rounding.
    EXPECT_LE(largestStep, 1.0f / 32.0f + 1e-6f);
    EXPECT_GT(fades, 0);
}
