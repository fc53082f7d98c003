// The built-in cabinet processor and its cores: parameter mapping, optional stages, the 200 ms crossfade on
// microphone moves with its batching, and grid hand-over.

#include "models/vevizu4/Vevizu4.h"
#include "pyravin_core/threads/AudioThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

using namespace Pyravin;

namespace
{
/** 2 x 2 x 2 x 2 cells of 64 samples at 44.1 kHz: a unit impulse at the centre, a quarter impulse at the
 * edge. */
struct TwoLevelGrid
{
    explicit TwoLevelGrid(float edgeLevel = 0.25f) : grid(2, 2, 2, 2, 64, 44100.0f)
    {
        centre[0] = 1.0f;
        edge[0] = edgeLevel;
        for (int a = 0; a < 2; ++a)
            for (int z = 0; z < 2; ++z)
                for (int w = 0; w < 2; ++w)
                {
                    grid.setIR(centre, 0, a, z, w);
                    grid.setIR(edge, 1, a, z, w);
                }
    }
    float centre[64] = {};
    float edge[64] = {};
    RadialIR4DCabinetIRHandler grid;
};

constexpr float rate = 44100.0f;
constexpr int block = 512;

float rms(const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return static_cast<float>(std::sqrt(sum / static_cast<double>(to - from)));
}

/** Runs blocks of a 1 kHz sine through the processor and returns the output. */
std::vector<float> runSine(AudioProcessor& processor, int blocks, int& phase)
{
    std::vector<float> out(static_cast<size_t>(blocks * block));
    std::vector<float> in(block);
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < block; ++i)
            in[static_cast<size_t>(i)] =
                static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * phase++ / rate));
        processor.processMono(in.data(), out.data() + b * block, block);
    }
    return out;
}
} // namespace

TEST(Vevizu4Core, ParametersReachTheirStages)
{
    TwoLevelGrid two;
    Vevizu4Core core(&two.grid, rate);
    auto& cabinet = core.getRadialCabinet();
    EXPECT_EQ(cabinet.positionX, 200.0f);
    EXPECT_EQ(cabinet.positionY, 200.0f);
    EXPECT_FALSE(core.arePeakFiltersOn());
    EXPECT_FALSE(core.isLateReflectionsOn());

    struct Position
    {
        float x, y, positionX, positionY;
    };
    for (const Position& p : {Position{-1, 1, 0, 0}, Position{1, -1, 400, 400}, Position{0.5f, 0, 300, 200}})
    {
        core.setParameterValueInRange(Vevizu4Core::xParameter, p.x);
        core.setParameterValueInRange(Vevizu4Core::yParameter, p.y);
        EXPECT_EQ(cabinet.positionX, p.positionX);
        EXPECT_EQ(cabinet.positionY, p.positionY);
    }

    core.setParameterValueInRange(13, 6.0f); // "Peak 2 Gain"
    EXPECT_TRUE(core.arePeakFiltersOn());
    core.setParameterValueInRange(13, 0.0f);
    EXPECT_FALSE(core.arePeakFiltersOn());

    core.setParameterValue(Vevizu4Core::lateReflectionsParameter, 1.0f);
    EXPECT_TRUE(core.isLateReflectionsOn());
    EXPECT_EQ(core.getLateReflections().getWetLevel(), 0.5f);
    core.setParameterValue(Vevizu4Core::lateReflectionsParameter, 0.0f);
    EXPECT_FALSE(core.isLateReflectionsOn());
    EXPECT_EQ(core.getLateReflections().getWetLevel(), 0.0f);

    auto& channel = cabinet.getChannel();
    const float level = channel.getInputLevel();
    core.setParameterValue(Vevizu4Core::phaseParameter, 1.0f);
    core.setParameterValue(Vevizu4Core::phaseParameter, 0.9f);
    EXPECT_EQ(channel.getInputLevel(), -level);
    core.setParameterValue(Vevizu4Core::phaseParameter, 0.0f);
    EXPECT_EQ(channel.getInputLevel(), level);
    core.setParameterValueInRange(Vevizu4Core::levelParameter, -6.0f);
    EXPECT_NEAR(channel.getOutputLevel(), 0.501187f, 1e-6f);
    core.setParameterValue(Vevizu4Core::delayParameter, 0.5f);
    EXPECT_NEAR(core.getParameterValueInRange(Vevizu4Core::delayParameter), 2.0f, 1e-6f);
    core.setParameterValue(Vevizu4Core::delayParameter, 1.0f);
    EXPECT_NEAR(core.getParameterValueInRange(Vevizu4Core::delayParameter), 20.0f, 1e-5f);
}

TEST(Vevizu4Core, PeakFiltersShapeAndPanningSpreadsTheSignal)
{
    TwoLevelGrid two;
    Vevizu4Core core(&two.grid, rate);
    core.setBlockSize(block);
    int phase = 0;
    const float flat = rms(runSine(core, 20, phase), 4096, 10240);

    // Peak 1 at 1 kHz, +6 dB: the sine at the centre frequency doubles.
    core.setParameterValueInRange(8, 1000.0f);
    core.setParameterValueInRange(10, 1.0f);
    core.setParameterValueInRange(9, 6.0f);
    const float boosted = rms(runSine(core, 20, phase), 4096, 10240);
    EXPECT_NEAR(boosted / flat, 1.995f, 0.04f);
    // Switched off, the section passes its input while its memories follow it.
    core.setParameterValue(7, 0.0f);
    EXPECT_NEAR(rms(runSine(core, 20, phase), 4096, 10240) / flat, 1.0f, 0.01f);

    // Mono to stereo: left (1 - panning) and right panning times the mono signal.
    std::vector<float> in(block, 0.25f), left(block), right(block);
    for (const float panning : {0.0f, 1.0f, 0.3f})
    {
        core.setParameterValue(Vevizu4Core::panningParameter, panning);
        core.processMonoToStereo(in.data(), left.data(), right.data(), block);
        for (int i = 0; i < block; ++i)
        {
            const float mono = left[i] + right[i];
            EXPECT_FLOAT_EQ(left[i], (1.0f - panning) * mono) << panning;
            EXPECT_FLOAT_EQ(right[i], panning * mono) << panning;
        }
        EXPECT_NE(left[block - 1] + right[block - 1], 0.0f);
    }
}

TEST(Vevizu4, AMoveFadesOver200MillisecondsEndingInBlock18)
{
    TwoLevelGrid two;
    Vevizu4 cabinet(&two.grid, rate);
    cabinet.setBlockSize(block);
    EXPECT_EQ(cabinet.getFadeLength(), 8820);
    int phase = 0;
    runSine(cabinet, 2, phase);
    EXPECT_FALSE(cabinet.isFading()); // the defaults start no fade

    Vevizu4::Core* before = &cabinet.getActiveCore();
    cabinet.setParameterValueInRange(Vevizu4Core::xParameter, 1.0f); // to the edge: a quarter of the level
    const std::vector<float> out = runSine(cabinet, 17, phase);
    EXPECT_TRUE(cabinet.isFading());
    EXPECT_EQ(&cabinet.getActiveCore(), before);
    runSine(cabinet, 1, phase);
    EXPECT_FALSE(cabinet.isFading()); // position 9216 >= 8820 at the end of block 18
    EXPECT_NE(&cabinet.getActiveCore(), before);
    EXPECT_EQ(cabinet.getActiveCore().getParameterValue(Vevizu4Core::xParameter), 1.0f);

    // The level follows the linear fade from 1 to 0.25: at its middle, 0.625.
    const size_t middle = 4410;
    EXPECT_NEAR(rms(out, middle - 220, middle + 220) * std::sqrt(2.0f), 0.625f, 0.02f);
    EXPECT_NEAR(rms(out, 8704 - 441, 8704) * std::sqrt(2.0f), 1.0f - 0.75f * (8483.5f / 8820.0f), 0.02f);
    const std::vector<float> after = runSine(cabinet, 4, phase);
    EXPECT_NEAR(rms(after, 0, after.size()) * std::sqrt(2.0f), 0.25f, 0.01f);
}

TEST(Vevizu4, BlocksLongerThanTheBlockSizeFadeInPieces)
{
    TwoLevelGrid two;
    Vevizu4 cabinet(&two.grid, rate);
    cabinet.setBlockSize(64); // the fade buffers hold 64 samples; the blocks below are 512
    int phase = 0;
    cabinet.setParameterValueInRange(Vevizu4Core::xParameter, 1.0f);
    const std::vector<float> out = runSine(cabinet, 17, phase);
    EXPECT_TRUE(cabinet.isFading());
    runSine(cabinet, 1, phase);
    EXPECT_FALSE(cabinet.isFading());
    EXPECT_NEAR(rms(out, 4410 - 220, 4410 + 220) * std::sqrt(2.0f), 0.625f, 0.02f);
}

TEST(Vevizu4, MovesAreBatchedAndWaitForARunningFade)
{
    TwoLevelGrid two;
    struct Step
    {
        int parameter;
        float value;
    };
    struct Case
    {
        const char* what;
        std::vector<Step> moves;
        bool fades;
    };
    const Case cases[] = {
        {"X and Y before a block: one fade", {{1, 0.8f}, {2, 0.3f}}, true},
        {"X there and back: no fade", {{1, 0.8f}, {1, 0.5f}}, false},
        {"Level alone: no fade", {{22, 0.2f}}, false},
    };
    for (const Case& c : cases)
    {
        Vevizu4 cabinet(&two.grid, rate);
        cabinet.setBlockSize(block);
        int phase = 0;
        for (const Step& step : c.moves)
            cabinet.setParameterValue(step.parameter, step.value);
        runSine(cabinet, 1, phase);
        EXPECT_EQ(cabinet.isFading(), c.fades) << c.what;
        runSine(cabinet, 18, phase);
        EXPECT_FALSE(cabinet.isFading()) << c.what;
        for (const Step& step : c.moves)
            EXPECT_EQ(cabinet.getActiveCore().getParameterValue(step.parameter),
                      cabinet.getParameterValue(step.parameter))
                << c.what;
    }

    // A move during a fade waits for it, then fades on its own.
    Vevizu4 cabinet(&two.grid, rate);
    cabinet.setBlockSize(block);
    int phase = 0;
    cabinet.setParameterValue(1, 0.8f);
    runSine(cabinet, 5, phase);
    cabinet.setParameterValue(1, 0.2f);
    cabinet.setParameterValue(22, 0.3f); // reaches every core at once
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(cabinet.getCore(k).getParameterValue(22), 0.3f, 0.0f);
    runSine(cabinet, 13, phase);
    EXPECT_FALSE(cabinet.isFading());
    EXPECT_EQ(cabinet.getActiveCore().getParameterValue(1), 0.8f);
    runSine(cabinet, 1, phase);
    EXPECT_TRUE(cabinet.isFading());
    runSine(cabinet, 18, phase);
    EXPECT_FALSE(cabinet.isFading());
    EXPECT_EQ(cabinet.getActiveCore().getParameterValue(1), 0.2f);
}

// A move made inside an audio block (a MIDI-bound control) is built by the processor's builder thread and
// then fades as one made on the message thread, over 18 blocks, from the first block after the one that asked
// for it (however quickly it was built, so that renders do not depend on scheduling).
TEST(Vevizu4, AMoveFromTheAudioThreadFadesOnceBuilt)
{
    TwoLevelGrid two;
    Vevizu4 cabinet(&two.grid, rate);
    cabinet.setBlockSize(block);
    int phase = 0;
    Vevizu4::Core* before = &cabinet.getActiveCore();
    {
        const AudioThread::Scope audioThread;
        cabinet.setParameterValueInRange(Vevizu4Core::xParameter, 1.0f);
        cabinet.setParameterValueInRange(Vevizu4Core::xParameter, 0.6f); // the newest position wins
    }
    cabinet.waitForPendingMoves();
    runSine(cabinet, 1, phase); // the block the move was made in
    EXPECT_FALSE(cabinet.isFading());
    runSine(cabinet, 1, phase);
    EXPECT_TRUE(cabinet.isFading());
    runSine(cabinet, 17, phase);
    EXPECT_FALSE(cabinet.isFading());
    EXPECT_NE(&cabinet.getActiveCore(), before);
    EXPECT_EQ(cabinet.getActiveCore().getParameterValue(Vevizu4Core::xParameter), 0.8f);
    EXPECT_EQ(cabinet.getActiveCore().getRadialCabinet().positionX, 320.0f);

    // A move back to the playing position from the audio thread starts no fade.
    {
        const AudioThread::Scope audioThread;
        cabinet.setParameterValue(Vevizu4Core::xParameter, 0.8f);
    }
    cabinet.waitForPendingMoves();
    runSine(cabinet, 2, phase);
    EXPECT_FALSE(cabinet.isFading());
}

TEST(Vevizu4, GridsAndRangesReachEveryCore)
{
    TwoLevelGrid first, second(0.5f), third(0.75f);
    Vevizu4 cabinet(&first.grid, rate);
    cabinet.setIRHandlerAsync(&second.grid);
    cabinet.setIRHandlerAsync(&third.grid);
    for (int k = 0; k < Vevizu4::numCores; ++k)
        EXPECT_EQ(cabinet.getCore(k).getRadialCabinet().getIRHandler(), &third.grid);

    // A new range applies at once: the stored 0.5 now means -18 dB.
    const Range<float> quieter{-36.0f, 0.0f, ScaleType::Linear, 0.0f, 0.0f, true, true};
    cabinet.setParameterRange(Vevizu4Core::levelParameter, quieter);
    for (int k = 0; k < Vevizu4::numCores; ++k)
    {
        EXPECT_EQ(cabinet.getCore(k).getParameterRange(Vevizu4Core::levelParameter), quieter);
        EXPECT_NEAR(cabinet.getCore(k).getRadialCabinet().getChannel().getOutputLevel(), 0.125893f, 1e-5f);
    }
    cabinet.setParameterValue(Vevizu4Core::levelParameter, 0.75f); // -9 dB
    EXPECT_NEAR(cabinet.getActiveCore().getRadialCabinet().getChannel().getOutputLevel(), 0.354813f, 1e-5f);
}

TEST(Vevizu4ThreadSafety, MovesWhileTheAudioThreadPlays)
{
    TwoLevelGrid two;
    Vevizu4 cabinet(&two.grid, rate);
    cabinet.setBlockSize(64);
    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            std::vector<float> in(64, 0.1f), out(64);
            for (int b = 0; b < 4000; ++b)
            {
                cabinet.processMono(in.data(), out.data(), 64);
                for (float x : out)
                    ASSERT_TRUE(std::isfinite(x));
            }
            done = true;
        });
    for (int k = 0; !done; ++k)
    {
        cabinet.setParameterValue(1 + k % 4, static_cast<float>((k * 37) % 100) / 100.0f);
        if (k % 7 == 0)
            cabinet.setParameterValue(Vevizu4Core::levelParameter, static_cast<float>(k % 10) / 10.0f);
    }
    audio.join();
}

// Moves from inside audio blocks (built by the builder thread) meet moves, grids and levels set on the
// message thread: every block stays finite, nothing races, and the last move of the audio thread is played in
// the end.
TEST(Vevizu4ThreadSafety, AudioThreadMovesMeetMessageThreadChanges)
{
    TwoLevelGrid first, second(0.5f);
    Vevizu4 cabinet(&first.grid, rate);
    cabinet.setBlockSize(64);
    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            const AudioThread::Scope audioThread;
            std::vector<float> in(64, 0.1f), out(64);
            for (int b = 0; b < 3000; ++b)
            {
                if (b % 40 == 0)
                    cabinet.setParameterValue(Vevizu4Core::zParameter, static_cast<float>(b % 7) / 7.0f);
                cabinet.processMono(in.data(), out.data(), 64);
                for (float x : out)
                    ASSERT_TRUE(std::isfinite(x));
            }
            cabinet.setParameterValue(Vevizu4Core::wParameter, 0.25f);
            done = true;
        });
    for (int k = 0; !done; ++k)
    {
        cabinet.setParameterValue(Vevizu4Core::xParameter, static_cast<float>((k * 37) % 100) / 100.0f);
        cabinet.setIRHandlerAsync(k % 2 == 0 ? &first.grid : &second.grid);
        cabinet.setParameterValue(Vevizu4Core::levelParameter, static_cast<float>(k % 10) / 10.0f);
    }
    audio.join();

    cabinet.waitForPendingMoves();
    std::vector<float> in(64, 0.1f), out(64);
    for (int b = 0;
         b < 2 * 160 && cabinet.getActiveCore().getParameterValue(Vevizu4Core::wParameter) != 0.25f; ++b)
        cabinet.processMono(in.data(), out.data(), 64);
    EXPECT_EQ(cabinet.getActiveCore().getParameterValue(Vevizu4Core::wParameter), 0.25f);
}

namespace
{
/** 2 x 2 x 2 x 2 cells of 4096 samples at 44.1 kHz, each a decaying tail (its level lower at the edge) longer
    than a block, so that the convolver keeps earlier blocks' input to play it. */
struct TailGrid
{
    static constexpr int length = 4096;
    TailGrid() : centre(length), edge(length), grid(2, 2, 2, 2, length, 44100.0f)
    {
        for (int k = 0; k < length; ++k)
        {
            centre[static_cast<size_t>(k)] = std::exp(-k / 600.0f) * (k % 2 == 0 ? 0.05f : -0.025f);
            edge[static_cast<size_t>(k)] = 0.5f * centre[static_cast<size_t>(k)];
        }
        for (int a = 0; a < 2; ++a)
            for (int z = 0; z < 2; ++z)
                for (int w = 0; w < 2; ++w)
                {
                    grid.setIR(centre.data(), 0, a, z, w);
                    grid.setIR(edge.data(), 1, a, z, w);
                }
    }
    std::vector<float> centre, edge;
    RadialIR4DCabinetIRHandler grid;
};
} // namespace

// Play, move the microphone, stop, wait, move it back: the incoming core was reset at the end of the first
// fade and already holds the target position, so nothing rebuilds it; it must still start from silence.
// With silence at the input the whole second fade is silent.
TEST(Vevizu4, ACoreFadingBackStartsFromSilence)
{
    struct Case
    {
        float away, back; // "X" in range
    };
    const Case cases[] = {{1.0f, 0.0f}, {0.0f, 1.0f}, {-1.0f, 0.5f}};
    for (const Case& c : cases)
    {
        TailGrid tails;
        Vevizu4 cabinet(&tails.grid, rate);
        cabinet.setBlockSize(block);
        cabinet.setParameterValueInRange(Vevizu4Core::xParameter, c.back);
        int phase = 0;
        runSine(cabinet, 20, phase); // any fade to the starting position is over
        const std::vector<float> playing = runSine(cabinet, 4, phase);
        float peak = 0.0f;
        for (float v : playing)
            peak = std::max(peak, std::abs(v));
        ASSERT_GT(peak, 0.01f);

        cabinet.setParameterValueInRange(Vevizu4Core::xParameter, c.away);
        runSine(cabinet, 20, phase); // the whole fade, with signal
        ASSERT_FALSE(cabinet.isFading());
        const std::vector<float> silence(block, 0.0f);
        std::vector<float> out(block);
        for (int b = 0; b < 44; ++b) // about 0.5 s of silence
            cabinet.processMono(silence.data(), out.data(), block);

        cabinet.setParameterValueInRange(Vevizu4Core::xParameter, c.back);
        float fadePeak = 0.0f;
        for (int b = 0; b < 18; ++b)
        {
            cabinet.processMono(silence.data(), out.data(), block);
            if (b == 0)
            {
                EXPECT_TRUE(cabinet.isFading()) << c.away << " -> " << c.back;
            }
            for (float v : out)
                fadePeak = std::max(fadePeak, std::abs(v));
        }
        // Below -160 dB of the playing peak: what is left is the outgoing core's filters decaying, far below
        // any replayed input.
        EXPECT_LE(fadePeak, peak * 1e-8f) << c.away << " -> " << c.back << ": " << fadePeak / peak;
    }
}
