/*
 * Runs per-channel processors inside an oversampling wrapper and checks what reaches them and what
 * comes back. Audio goes up through the filter stages, through processor 0 for the left or mono
 * channel and processor 1 for the right, and down again; recording processors note the block
 * lengths, resets and tempo passed on. Rate and block size reach the processors multiplied by the
 * factor. Stages and processors keep state between calls, so comparisons use a separate wrapper
 * for each run. The last test injects NaN and infinity and compares with a run that has zeros in
 * their place.
 */
#include "pyravin_audio/oversampling/PolyphaseIIROversamplerWrapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using namespace Pyravin;

namespace
{

using Wrapper = PolyphaseIIROversamplerWrapper<double, InstructionSet::SSE2>;

// The three entries give the wrapper a maximum factor of 8, which the first test reads back.
Array<PolyphaseIIRPrototype<double>> applicationPrototypes()
{
    Array<PolyphaseIIRPrototype<double>> prototypes;
    prototypes.insertLast({0.01, 0.0, 8});
    prototypes.insertLast({0.025, 0.0, 4});
    prototypes.insertLast({0.05, 0.0, 2});
    return prototypes;
}

/** Copies its input (times gain), reports a fixed latency and records what the wrapper passed on. */
class RecordingProcessor : public SpecializedAudioProcessor<double>
{
public:
    explicit RecordingProcessor(double gain = 1.0)
        : SpecializedAudioProcessor<double>(1, 1, 44100.0f), gain(gain)
    {
    }

    double gain;
    float latency = 0.0f;
    int resets = 0;
    int largestBlock = 0;
    float bpmSeen = 0.0f;

protected:
    void onProcessMono(const double* in, double* out, int n) override
    {
        // Keeps the longest block ever received, which shows both the oversampled length and
        // whether long blocks were split.
        largestBlock = std::max(largestBlock, n);
        for (int i = 0; i < n; ++i)
            out[i] = gain * in[i];
    }
    float onLatencyRequested() const override { return latency; }
    void onMemoryReset() override { ++resets; }
    void onBpmChange(float bpm) override { bpmSeen = bpm; }
};

// A wrapper at 44.1 kHz, factor 4 and blocks of 256, with two recording processors. Their gains of
// 1 and -2 tell the channels apart in the output, and the raw pointers let a test read what each
// one recorded.
struct Fixture
{
    Wrapper wrapper{applicationPrototypes(), 48000.0f};
    RecordingProcessor* left = new RecordingProcessor(1.0);
    RecordingProcessor* right = new RecordingProcessor(-2.0);

    Fixture()
    {
        // Insertion order decides the channel: index 0 is left and mono, index 1 is right. Both go
        // in before the setters below, which pass the rate and block size on to the processors.
        wrapper.getProcessors().insertLast(left);
        wrapper.getProcessors().insertLast(right);
        wrapper.setSampleRate(44100.0f);
        wrapper.setOversamplingFactor(4);
        wrapper.setBlockSize(256);
    }
};

} // namespace

TEST(PolyphaseIIROversamplerWrapper, ForwardsRateBlockSizeTempoAndResets)
{
    Fixture f;
    EXPECT_EQ(f.wrapper.getMaximumFactor(), 8);
    EXPECT_EQ(f.wrapper.getOversamplingFactor(), 4);
    EXPECT_FLOAT_EQ(f.left->getSampleRate(), 4 * 44100.0f);
    EXPECT_EQ(f.right->getBlockSize(), 4 * 256);

    f.wrapper.setSampleRate(48000.0f);
    EXPECT_FLOAT_EQ(f.right->getSampleRate(), 4 * 48000.0f);
    // Changing the factor alone must update both values on the processors: the rate becomes 96000
    // and the block 512.
    f.wrapper.setOversamplingFactor(2);
    EXPECT_FLOAT_EQ(f.left->getSampleRate(), 2 * 48000.0f);
    EXPECT_EQ(f.left->getBlockSize(), 2 * 256);
    EXPECT_EQ(f.left->resets, 0); // a new factor resets only the stages

    f.wrapper.setBpm(133.0f);
    EXPECT_FLOAT_EQ(f.right->bpmSeen, 133.0f);
    f.wrapper.resetMemory();
    EXPECT_EQ(f.left->resets, 1);
    EXPECT_EQ(f.right->resets, 1);
}

TEST(PolyphaseIIROversamplerWrapper, LatencyOfStagesAndProcessorZero)
{
    struct Case
    {
        int factor;
        float innerLatency;
        double expected;
    };
    // Stage latency is in base-rate samples, while a processor's own latency counts oversampled
    // ones and is divided by the factor: 8 at factor 4 adds 2. At factor 1 no stage runs and the 3
    // passes unchanged.
    const Case cases[] = {{1, 0, 0.0},     {2, 0, 5.24236},       {4, 0, 6.85940},
                          {8, 0, 7.35522}, {4, 8, 6.85940 + 2.0}, {1, 3, 3.0}};
    for (const auto& c : cases)
    {
        Fixture f;
        f.left->latency = c.innerLatency;
        f.right->latency = 100.0f; // only processor 0 counts
        f.wrapper.setOversamplingFactor(c.factor);
        EXPECT_NEAR(f.wrapper.getLatency(), c.expected, 1e-5) << c.factor << " " << c.innerLatency;
    }
}

TEST(PolyphaseIIROversamplerWrapper, StereoRunsEachChannelThroughItsProcessorAtTheOversampledRate)
{
    Fixture f;
    const int n = 256;
    std::vector<double> inL(n, 0.5), inR(n, 0.25), outL(n), outR(n);
    // Forty blocks of a constant let the filters settle, so the last sample shows the gain at zero
    // frequency: 0.5 * 1 on the left and 0.25 * -2 = -0.5 on the right.
    for (int block = 0; block < 40; ++block)
        f.wrapper.processStereo(inL.data(), inR.data(), outL.data(), outR.data(), n);
    EXPECT_EQ(f.left->largestBlock, 4 * n);
    EXPECT_NEAR(outL[n - 1], 0.5, 1e-12);
    EXPECT_NEAR(outR[n - 1], -0.5, 1e-12);

    // Factor 1: the processors see the base-rate block itself.
    f.wrapper.setOversamplingFactor(1);
    std::vector<double> ramp(n);
    for (int i = 0; i < n; ++i)
        ramp[static_cast<size_t>(i)] = i;
    f.wrapper.processStereo(ramp.data(), ramp.data(), outL.data(), outR.data(), n);
    // Without stages there is no filtering or delay, so the ramp returns exactly, even straight
    // after the change of factor.
    for (int i = 0; i < n; ++i)
    {
        EXPECT_EQ(outL[static_cast<size_t>(i)], i);
        EXPECT_EQ(outR[static_cast<size_t>(i)], -2.0 * i);
    }
}

TEST(PolyphaseIIROversamplerWrapper, MonoAndFloatEntryPointsShareTheLeftPath)
{
    Fixture f;
    const int n = 128;
    std::vector<double> in(n), viaMono(n), viaStereoL(n), viaStereoR(n);
    for (int i = 0; i < n; ++i)
        in[static_cast<size_t>(i)] = std::sin(0.1 * i);
    f.wrapper.processMono(in.data(), viaMono.data(), n);

    // A second fixture is needed because the first one's filters already hold the signal just
    // processed.
    Fixture g;
    g.wrapper.processStereo(in.data(), in.data(), viaStereoL.data(), viaStereoR.data(), n);
    EXPECT_EQ(viaMono, viaStereoL);

    // The single-precision entry point runs the same double path through the precision bridge.
    Fixture h;
    std::vector<float> inF(in.begin(), in.end()), outF(n);
    h.wrapper.processMono(inF.data(), outF.data(), n);
    // The tolerance covers the rounding of input and output to single precision.
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(outF[static_cast<size_t>(i)], viaMono[static_cast<size_t>(i)], 1e-6);
}

// Factors that are not a power of two up to the maximum would run the recursion past the last stage.
TEST(PolyphaseIIROversamplerWrapper, UnsupportedFactorsAreTakenDownToAPowerOfTwo)
{
    struct Case
    {
        int requested;
        int applied;
    };
    // Requests above the maximum of 8 stop there, values between powers of two go down (3 to 2, 6
    // to 4), and zero or negative requests become 1.
    const Case cases[] = {{16, 8}, {3, 2}, {0, 1}, {-4, 1}, {6, 4}};
    for (const auto& c : cases)
    {
        Fixture f;
        f.wrapper.setOversamplingFactor(c.requested);
        EXPECT_EQ(f.wrapper.getOversamplingFactor(), c.applied) << c.requested;
        std::vector<double> in(256, 1.0), out(256);
        f.wrapper.processMono(in.data(), out.data(), 256);
        EXPECT_TRUE(std::isfinite(out[255]));
    }
}

TEST(PolyphaseIIROversamplerWrapper, BlocksLongerThanTheBlockSizeRunInPieces)
{
    Fixture f;
    Fixture g;
    const int n = 1000;
    std::vector<double> in(n), whole(n), pieces(n);
    for (int i = 0; i < n; ++i)
        in[static_cast<size_t>(i)] = std::sin(0.03 * i);
    f.wrapper.processMono(in.data(), whole.data(), n); // longer than the 256 set
    // The reference run cuts the input by hand into three blocks of 256 and one of 232, and the
    // single long call must match it bit for bit.
    for (int start = 0; start < n; start += 256)
        g.wrapper.processMono(in.data() + start, pieces.data() + start, std::min(256, n - start));
    EXPECT_EQ(whole, pieces);
    // At factor 4 a processor may see at most 1024 samples, even though the call passed in 1000
    // base-rate samples.
    EXPECT_LE(f.left->largestBlock, 4 * 256);
}

namespace
{
/** A one-pole low-pass (state kept across blocks) that can be told to put out one NaN at a given call count.
 */
class LeakyProcessor : public SpecializedAudioProcessor<double>
{
public:
    LeakyProcessor() : SpecializedAudioProcessor<double>(1, 1, 44100.0f) {}

    long nanAt = -1; // oversampled sample index of the NaN it puts out, -1 for none
    int resets = 0;

protected:
    void onProcessMono(const double* in, double* out, int n) override
    {
        // The count runs on across blocks and a reset leaves it alone, so the NaN is put out once
        // at most.
        for (int i = 0; i < n; ++i, ++count)
        {
            state = 0.5 * state + 0.5 * in[i];
            // Only the output turns into NaN; the state stays finite, so any later difference
            // comes from the reset, which sets the state back to 0.
            out[i] = count == nanAt ? std::nan("") : state;
        }
    }
    void onMemoryReset() override
    {
        state = 0.0;
        ++resets;
    }

private:
    double state = 0.0;
    long count = 0;
};

// Output of one run plus the number of resets of the left processor. After a mono run the right
// vector still holds its input, because only the left one was processed.
struct LeakyRun
{
    std::vector<double> left, right;
    int resets;
};

/** 4096 samples of two sines through a wrapper around two leaky processors, in blocks of 256. */
LeakyRun runLeaky(bool stereo, const std::vector<std::pair<int, double>>& damage, long processorNanAt)
{
    Wrapper wrapper{applicationPrototypes(), 48000.0f};
    auto* left = new LeakyProcessor();
    auto* right = new LeakyProcessor();
    // Only the left processor puts out a NaN; the right one keeps its default of none.
    left->nanAt = processorNanAt;
    wrapper.getProcessors().insertLast(left);
    wrapper.getProcessors().insertLast(right);
    wrapper.setSampleRate(48000.0f);
    wrapper.setOversamplingFactor(4);
    wrapper.setBlockSize(256);
    LeakyRun run{std::vector<double>(4096), std::vector<double>(4096), 0};
    for (int i = 0; i < 4096; ++i)
    {
        run.left[static_cast<size_t>(i)] = 0.5 * std::sin(0.01 * i);
        run.right[static_cast<size_t>(i)] = 0.5 * std::sin(0.013 * i);
    }
    // The damage overwrites the finished sines at base-rate positions, in both channels alike.
    for (const auto& [at, value] : damage)
        run.left[static_cast<size_t>(at)] = run.right[static_cast<size_t>(at)] = value;
    for (int start = 0; start < 4096; start += 256)
    {
        // Input and output share the same memory, so each block replaces its own input.
        double* l = run.left.data() + start;
        double* r = run.right.data() + start;
        if (stereo)
            wrapper.processStereo(l, r, l, r, 256);
        else
            wrapper.processMono(l, l, 256);
    }
    run.resets = left->resets;
    return run;
}
} // namespace

// A NaN or an infinity at the wrapper's input enters the stages and the processors as 0: the output is finite
// and, from the damage on, exactly that of the same input with 0 there. A processor that puts out a NaN is
// reset and its NaN goes down as 0: finite output, back within 1e-3 of an undamaged run after 256 samples.
TEST(PolyphaseIIROversamplerWrapper, NonFiniteSamplesNeverEnterAStage)
{
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, double>> damage;
        long processorNanAt;
    };
    // 1024 is the first sample of the fifth block. In the last case the input is intact and the
    // NaN leaves the processor at oversampled sample 4000, which is base-rate sample 1000 at
    // factor 4.
    const Case cases[] = {{"single NaN", {{1000, nan}}, -1},
                          {"infinities", {{1000, inf}, {1001, -inf}, {1002, inf}}, -1},
                          {"NaN at a block start", {{1024, nan}}, -1},
                          {"processor NaN", {}, 4 * 1000}};
    for (bool stereo : {false, true})
        for (const Case& c : cases)
        {
            const LeakyRun damaged = runLeaky(stereo, c.damage, c.processorNanAt);
            std::vector<std::pair<int, double>> zeros;
            for (const auto& d : c.damage)
                zeros.emplace_back(d.first, 0.0);
            // The reference has zeros where the input was damaged; for the processor case that
            // list is empty, so it is simply the undamaged run.
            const LeakyRun reference = runLeaky(stereo, zeros, -1);
            // Bad input is replaced before it reaches a processor and must cause no reset, whereas
            // a processor's own NaN causes exactly one.
            EXPECT_EQ(damaged.resets, c.processorNanAt >= 0 ? 1 : 0) << c.name;
            for (size_t i = 0; i < 4096; ++i)
            {
                // The right channel is skipped in mono runs because it still holds the raw damage
                // written into the input.
                ASSERT_TRUE(std::isfinite(damaged.left[i]) && (!stereo || std::isfinite(damaged.right[i])))
                    << c.name << (stereo ? " stereo " : " mono ") << i;
                // Input damage allows no difference at all. After a processor's NaN the limit of
                // 1e9 checks practically nothing up to sample 1255; from 1256, which is 1000 +
                // 256, the run must be back within 1e-3.
                const double tolerance = c.processorNanAt < 0 ? 0.0 : (i >= 1256 ? 1e-3 : 1e9);
                EXPECT_LE(std::abs(damaged.left[i] - reference.left[i]), tolerance) << c.name << " " << i;
                if (stereo)
                {
                    EXPECT_LE(std::abs(damaged.right[i] - reference.right[i]), tolerance)
                        << c.name << " " << i;
                }
            }
        }
}
