/*
 * Checks how a pair of engines is crossfaded when a parameter changes. A value for a registered
 * kind waits until the next process call, which starts a fade from the active engine to the
 * standby one; other kinds go to both engines at once. Simple level engines make the fade weights
 * readable directly from the output, while real delay mixers show the same mechanism on a moving
 * signal. Once a fade has ended both engines hold the new value, ready for the next change.
 */
#include "pyravin_audio/crossfade/ProcessorCrossfader.h"
#include "pyravin_audio/crossfade/DelayMixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Pyravin;

namespace
{
// The tests below pin these down: 0 gives weights that rise evenly, 1 gives the curve g / (9 -
// 8g).
constexpr ScaleType linear = static_cast<ScaleType>(0);
constexpr ScaleType curved = static_cast<ScaleType>(1);

/** A component whose output is its level (kind 0) in every channel, whatever the input. */
template <typename T>
class LevelEngine
{
public:
    explicit LevelEngine(float rate) : sampleRate(rate) {}

    void setParameter(int kind, float value)
    {
        if (kind == 0)
            level = value;
        else if (kind == 1)
            other = value;
    }
    float getParameter(int kind) const noexcept { return kind == 0 ? level : kind == 1 ? other : 0.0f; }
    float getSampleRate() const noexcept { return sampleRate; }
    void setSampleRate(float rate) { sampleRate = rate; }
    // Counted so that a test can see when the crossfader clears an engine.
    void resetMemory() noexcept { ++resets; }

    void process(const T*, T* out, int n) noexcept
    {
        // The stereo overloads end up here as well, so a block counts once whatever its routing. A
        // count of 0 proves that the engine was never run.
        ++blocks;
        for (int i = 0; i < n; ++i)
            out[i] = static_cast<T>(level);
    }
    void process(const T* in, T* outLeft, T* outRight, int n) noexcept
    {
        process(in, outLeft, n);
        // The right channel is negated so that a copied or swapped channel would show.
        for (int i = 0; i < n; ++i)
            outRight[i] = -static_cast<T>(level);
    }
    void process(const T* inLeft, const T*, T* outLeft, T* outRight, int n) noexcept
    {
        process(inLeft, outLeft, outRight, n);
    }

    float level = 0.0f;
    float other = 0.0f;
    float sampleRate;
    int resets = 0;
    int blocks = 0;
};

using LevelCrossfader = ProcessorCrossfader<LevelEngine<float>, float>;

// The caller owns the returned object; the tests put it straight into a unique_ptr.
LevelCrossfader* makeLevelCrossfader(float fadeMillis, float rate, ScaleType curve)
{
    auto* crossfader =
        new LevelCrossfader(new LevelEngine<float>(rate), new LevelEngine<float>(rate), fadeMillis, curve);
    // Only kind 0 is registered for fading, so kind 1 takes the direct path.
    crossfader->addCrossfadedParameter(0);
    crossfader->setBlockSize(64);
    return crossfader;
}

std::vector<float> runBlock(LevelCrossfader& crossfader, int n)
{
    std::vector<float> input(static_cast<std::size_t>(n), 0.0f);
    std::vector<float> output(static_cast<std::size_t>(n));
    crossfader.process(input.data(), output.data(), n);
    return output;
}
} // namespace

TEST(ProcessorCrossfader, LinearFadeOfFourSamplesHasWeightsInQuarters)
{
    // 4 ms at 1 kHz: a fade of 4 samples.
    std::unique_ptr<LevelCrossfader> crossfader(makeLevelCrossfader(4.0f, 1000.0f, linear));
    EXPECT_EQ(crossfader->getFadeLength(), 4);
    crossfader->setParameter(0, 1.0f);
    EXPECT_EQ(crossfader->getActive().level, 0.0f) << "the value waits for the audio thread";
    // Sample i has weight i / 4, so the first sample is still entirely the old level and full
    // weight arrives only with the next block.
    EXPECT_EQ(runBlock(*crossfader, 4), (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));
    EXPECT_FALSE(crossfader->isFading()) << "the fade ends at the end of that block";
    EXPECT_EQ(crossfader->getActive().level, 1.0f);
    // After the fade the engine that went to standby is brought to the new level and reset once,
    // so the next fade starts from matching engines.
    EXPECT_EQ(crossfader->getStandby().level, 1.0f);
    EXPECT_EQ(crossfader->getStandby().resets, 1);
    EXPECT_EQ(runBlock(*crossfader, 2), (std::vector<float>{1.0f, 1.0f}));
}

TEST(ProcessorCrossfader, CurvedFadeFollowsGOverNineMinusEightG)
{
    std::unique_ptr<LevelCrossfader> crossfader(makeLevelCrossfader(8.0f, 1000.0f, curved));
    crossfader->setParameter(0, 1.0f);
    const std::vector<float> output = runBlock(*crossfader, 8);
    for (int i = 0; i < 8; ++i)
    {
        const float g = i / 8.0f;
        // Halfway, g = 0.5 gives 0.5 / (9 - 4) = 0.1, so the curve stays low for long and rises
        // steeply near the end.
        EXPECT_NEAR(output[i], g / (9.0f - 8.0f * g), 1e-6f) << i;
    }
}

TEST(ProcessorCrossfader, FadeLengthFollowsTheSampleRate)
{
    struct Case
    {
        float fadeMillis;
        float rate;
        int length;
        float newRate;
        int newLength;
    };
    // Length is milliseconds times rate over 1000: 200 ms is 8820 samples at 44100 Hz and 17640 at
    // 88200 Hz; 10 ms is 441 samples, then 960 at 96000 Hz.
    const Case cases[] = {{200.0f, 44100.0f, 8820, 88200.0f, 17640}, {10.0f, 44100.0f, 441, 96000.0f, 960}};
    for (const Case& c : cases)
    {
        std::unique_ptr<LevelCrossfader> crossfader(makeLevelCrossfader(c.fadeMillis, c.rate, linear));
        EXPECT_EQ(crossfader->getFadeLength(), c.length);
        crossfader->setSampleRate(c.newRate);
        EXPECT_EQ(crossfader->getFadeLength(), c.newLength);
        EXPECT_EQ(crossfader->getActive().getSampleRate(), c.newRate);
        EXPECT_EQ(crossfader->getStandby().getSampleRate(), c.newRate);
    }
}

TEST(ProcessorCrossfader, SameValueStartsNoFadeAndOtherKindsReachBothAtOnce)
{
    std::unique_ptr<LevelCrossfader> crossfader(makeLevelCrossfader(4.0f, 1000.0f, linear));
    // The engines already hold 0, so the request must not start a fade or run the standby engine.
    crossfader->setParameter(0, 0.0f);
    runBlock(*crossfader, 4);
    EXPECT_FALSE(crossfader->isFading());
    EXPECT_EQ(crossfader->getStandby().blocks, 0);

    crossfader->setParameter(1, 0.3f);
    EXPECT_EQ(crossfader->getActive().other, 0.3f);
    EXPECT_EQ(crossfader->getStandby().other, 0.3f);
}

TEST(ProcessorCrossfader, ValuesArrivingDuringAFadeWaitAndOnlyTheNewestIsTaken)
{
    std::unique_ptr<LevelCrossfader> crossfader(makeLevelCrossfader(8.0f, 1000.0f, linear));
    crossfader->setParameter(0, 1.0f);
    // Plays half of the 8-sample fade, so the next two values arrive while it is running.
    runBlock(*crossfader, 4);
    crossfader->setParameter(0, 0.2f);
    // Overwrites the waiting 0.2, which is never heard.
    crossfader->setParameter(0, 0.6f);
    runBlock(*crossfader, 4); // ends the first fade
    EXPECT_EQ(crossfader->getActive().level, 1.0f);
    EXPECT_FALSE(crossfader->isFading());
    // The waiting value is taken up only by the block after the finished fade. Sample 4 of 8 has
    // weight 0.5: 1 + (0.6 - 1) x 0.5 = 0.8.
    const std::vector<float> output = runBlock(*crossfader, 8);
    EXPECT_EQ(output[0], 1.0f);
    EXPECT_NEAR(output[4], 1.0f + (0.6f - 1.0f) * 0.5f, 1e-6f);
    EXPECT_EQ(crossfader->getActive().level, 0.6f);
}

TEST(ProcessorCrossfader, BlocksLongerThanTheFadeBuffersFadeInPieces)
{
    std::unique_ptr<LevelCrossfader> crossfader(makeLevelCrossfader(100.0f, 1000.0f, linear));
    // A block size of 300 gives a capacity of 512, and asking for 512 afterwards leaves it
    // unchanged.
    crossfader->setBlockSize(300);
    EXPECT_EQ(crossfader->getFadeBufferCapacity(), 512);
    crossfader->setBlockSize(512);
    EXPECT_EQ(crossfader->getFadeBufferCapacity(), 512);
    crossfader->setParameter(0, 1.0f);
    // One call of 2000 samples exceeds the 512-sample buffers, yet the 100-sample ramp and the
    // steady level after it must join without a seam.
    const std::vector<float> output = runBlock(*crossfader, 2000);
    for (int i = 0; i < 2000; ++i)
        ASSERT_NEAR(output[i], i < 100 ? i / 100.0f : 1.0f, 1e-5f) << i;
}

TEST(ProcessorCrossfader, StereoEngineWithoutCrossfadedKindsNeverFades)
{
    ProcessorCrossfader<LevelEngine<double>, double> engines(
        new LevelEngine<double>(44100.0f), new LevelEngine<double>(44100.0f), 500.0f, curved);
    engines.setBlockSize(16);
    // No kind was registered, so even kind 0 reaches both engines immediately and the 500 ms fade
    // length plays no part.
    engines.setParameter(0, 0.5f);
    EXPECT_EQ(engines.getActive().level, 0.5f);
    EXPECT_EQ(engines.getStandby().level, 0.5f);
    std::vector<double> in(16, 0.0), left(16), right(16);
    // Both overloads are called, mono input first and then stereo input; neither may run the
    // standby engine.
    engines.process(in.data(), left.data(), right.data(), 16);
    engines.process(in.data(), in.data(), left.data(), right.data(), 16);
    EXPECT_EQ(left[3], 0.5);
    EXPECT_EQ(right[3], -0.5);
    EXPECT_EQ(engines.getStandby().blocks, 0);
}

TEST(ProcessorCrossfader, StereoFadeBlendsBothChannels)
{
    ProcessorCrossfader<LevelEngine<double>, double> engines(new LevelEngine<double>(1000.0f),
                                                             new LevelEngine<double>(1000.0f), 4.0f, linear);
    engines.addCrossfadedParameter(0);
    engines.setBlockSize(4);
    engines.setParameter(0, 1.0f);
    std::vector<double> in(4, 0.0), left(4), right(4);
    engines.process(in.data(), in.data(), left.data(), right.data(), 4);
    EXPECT_EQ(left, (std::vector<double>{0.0, 0.25, 0.5, 0.75}));
    // The right channel fades from 0 to -1 with the same weights as the left.
    EXPECT_EQ(right, (std::vector<double>{0.0, -0.25, -0.5, -0.75}));
}

namespace
{
using PreDelay = ProcessorCrossfader<DelayMixer<float>, float>;

/** The impulse-response cabinet's pre-delay: 10 ms linear fades of the delay kinds. */
std::unique_ptr<PreDelay> makePreDelay(float rate, float startMillis)
{
    auto* first = new DelayMixer<float>(0, rate);
    auto* second = new DelayMixer<float>(0, rate);
    // Both mixers get the same start delay before they are wrapped, so setting it starts no fade.
    for (DelayMixer<float>* mixer : {first, second})
    {
        mixer->reserveDelayMillis(50.0f);
        mixer->setParameter(DelayMixer<float>::DelayMillis, startMillis);
    }
    auto preDelay = std::make_unique<PreDelay>(first, second, 10.0f, linear);
    // Both delay kinds fade. Mix is left out, so a change to it acts without a fade.
    preDelay->addCrossfadedParameter(DelayMixer<float>::DelayMillis);
    preDelay->addCrossfadedParameter(DelayMixer<float>::DelaySamples);
    preDelay->setBlockSize(96);
    return preDelay;
}

// The sine varies the signal locally and the slow ramp keeps it from repeating, so a wrong delay
// gives wrong samples.
float signal(int n)
{
    return std::sin(0.01f * n) + 0.001f * n;
}
} // namespace

TEST(ProcessorCrossfader, PreDelayChangeFadesBetweenTheTwoDelaysWithoutSilence)
{
    std::unique_ptr<PreDelay> preDelay = makePreDelay(48000.0f, 5.0f);
    EXPECT_EQ(preDelay->getFadeLength(), 480);
    const int block = 96;
    std::vector<float> history;
    std::vector<float> buffer(block);
    // -1 means that no change has been made yet, and the expected output is then the old delay
    // alone.
    int fadeStart = -1;
    auto runBlocks = [&](int count)
    {
        for (int b = 0; b < count; ++b)
        {
            const int start = static_cast<int>(history.size());
            for (int i = 0; i < block; ++i)
                buffer[i] = signal(start + i);
            // The input is saved before processing, because the in-place call overwrites it.
            history.insert(history.end(), buffer.begin(), buffer.end());
            preDelay->process(buffer.data(), buffer.data(), block); // in place
            for (int i = 0; i < block; ++i)
            {
                const int n = start + i;
                // At 48000 Hz the old 5 ms are 240 samples and the new 8 ms are 384. Before that
                // much input exists, a delay yields 0.
                const float old = n >= 240 ? history[n - 240] : 0.0f;
                const float next = n >= 384 ? history[n - 384] : 0.0f;
                const int fadeIndex = n - fadeStart;
                // Weight of the new delay: 0 before the fade, then the fraction of 480 samples
                // elapsed, held at 1 afterwards.
                const float t = fadeStart < 0 || fadeIndex < 0 ? 0.0f : std::min(1.0f, fadeIndex / 480.0f);
                ASSERT_NEAR(buffer[i], (1.0f - t) * old + t * next, 1e-5f) << "sample " << n;
            }
        }
    };
    // 20 blocks are 1920 samples, well over 384, so the longer delay already has real signal to
    // read when the fade starts.
    runBlocks(20);
    preDelay->setParameter(DelayMixer<float>::DelayMillis, 8.0f);
    fadeStart = static_cast<int>(history.size());
    // 5 x 96 = 480 samples, exactly the fade length, so the fade must be over and both lines must
    // hold the new delay.
    runBlocks(5);
    EXPECT_FALSE(preDelay->isFading());
    EXPECT_EQ(preDelay->getActive().getLine().getDelaySamples(), 384);
    EXPECT_EQ(preDelay->getStandby().getLine().getDelaySamples(), 384);
    runBlocks(3);
}

TEST(ProcessorCrossfader, PreDelayOfZeroTurnsDryAtOnce)
{
    std::unique_ptr<PreDelay> preDelay = makePreDelay(48000.0f, 5.0f);
    // The delay itself stays at 5 ms; with Mix at 0 the very first samples must come through
    // unchanged.
    preDelay->setParameter(DelayMixer<float>::Mix, 0.0f);
    std::vector<float> buffer{0.5f, -0.25f, 1.0f};
    preDelay->process(buffer.data(), buffer.data(), 3);
    EXPECT_EQ(buffer, (std::vector<float>{0.5f, -0.25f, 1.0f}));
    EXPECT_FALSE(preDelay->isFading());
}

TEST(ProcessorCrossfader, InPlaceFadeMatchesSeparateBuffers)
{
    std::unique_ptr<PreDelay> inPlace = makePreDelay(48000.0f, 1.0f);
    std::unique_ptr<PreDelay> separate = makePreDelay(48000.0f, 1.0f);
    std::vector<float> a(96), input(96), b(96);
    for (int block = 0; block < 12; ++block)
    {
        // The change from 48 to 72 samples of delay starts a 480-sample fade over blocks 3 to 7,
        // so blocks before, during and after it are compared.
        if (block == 3)
        {
            inPlace->setParameter(DelayMixer<float>::DelayMillis, 1.5f);
            separate->setParameter(DelayMixer<float>::DelayMillis, 1.5f);
        }
        for (int i = 0; i < 96; ++i)
            a[i] = input[i] = signal(block * 96 + i);
        inPlace->process(a.data(), a.data(), 96);
        separate->process(input.data(), b.data(), 96);
        // Equality is exact: processing in place must give the same samples as separate buffers,
        // not merely close ones.
        ASSERT_EQ(a, b) << block;
    }
}
