/*
 * Checks what reaches the output buffers, and which processor callbacks run, in mute, bypass, tail
 * and post-mute modes. Each test sets a mode on a probe, pushes blocks through the public process
 * calls, then compares samples and the probe's call log. For the temporary modes the settings,
 * meaning duration and target mode, are given before the mode is entered, and every processed
 * block advances a counter that finally triggers the switch to the target.
 */
#include "ProbeProcessor.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using namespace ProcessorTesting;

namespace
{
using Probe = ProbeProcessor<double>;
using Calls = std::vector<Probe::Call>;

// Consecutive values make each sample unique, so a shifted or swapped copy would show.
std::vector<double> ramp(int n, double start = 1.0)
{
    std::vector<double> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), start);
    return v;
}
} // namespace

TEST(ProcessingModeRenderers, MuteZeroesEveryOutputAndRunsNothing)
{
    Probe p;
    p.setProcessingMode(Mode::Mute);
    // Outputs start at 5 so that a buffer left unwritten cannot pass for silence.
    std::vector<double> in = ramp(8), outL(8, 5.0), outR(8, 5.0);
    p.processMono(in.data(), outL.data(), 8);
    EXPECT_EQ(outL, std::vector<double>(8, 0.0));
    // The mono call has already zeroed this buffer; refilling it makes the stereo result count on
    // its own.
    std::fill(outL.begin(), outL.end(), 5.0);
    p.processStereo(in.data(), in.data(), outL.data(), outR.data(), 8);
    p.processMonoToStereo(in.data(), outL.data(), outR.data(), 8);
    EXPECT_EQ(outL, std::vector<double>(8, 0.0));
    EXPECT_EQ(outR, std::vector<double>(8, 0.0));
    EXPECT_TRUE(p.calls.empty());
}

TEST(ProcessingModeRenderers, BypassCopiesEachInputToItsOutputsInPlaceToo)
{
    Probe p;
    p.setProcessingMode(Mode::Bypass);
    std::vector<double> inL = ramp(5), inR = ramp(5, 10.0), outL(5), outR(5);
    p.processMonoToStereo(inL.data(), outL.data(), outR.data(), 5);
    EXPECT_EQ(outL, inL);
    EXPECT_EQ(outR, inL);
    p.processStereo(inL.data(), inR.data(), outL.data(), outR.data(), 5);
    EXPECT_EQ(outL, inL);
    EXPECT_EQ(outR, inR);
    // Input and output are the same buffer here, so bypass must leave it as it was.
    p.processMono(inL.data(), inL.data(), 5);
    EXPECT_EQ(inL, ramp(5));
    EXPECT_TRUE(p.calls.empty());
}

TEST(ProcessingModeRenderers, TailFeedsSilenceInChunksOf32AndAddsEachChunkAtItsPlace)
{
    // The probe marks each call's output with the call's number, so the chunk that produced a sample shows.
    Probe p;
    // 10000 ms at the probe's 44100 Hz is 441000 samples, far more than the test plays, so the
    // tail cannot end midway.
    p.setTemporaryProcessingModeSettings(10000.0f, Mode::Process, true);
    p.setProcessingMode(Mode::TemporaryTail);
    const std::vector<double> in = ramp(100);
    std::vector<double> out(100);
    p.processMono(in.data(), out.data(), 100);
    EXPECT_EQ(p.calls, (Calls{{"mono", 32}, {"mono", 32}, {"mono", 32}, {"mono", 4}}));
    // Silence doubled is 0, so a sample is its dry input plus the mark of its chunk. Sample 31
    // gets 1, sample 32 gets 2, and sample 99 gets 99 / 32 + 1 = 4, which makes 104.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(out[size_t(i)], in[size_t(i)] + (i / 32 + 1)) << i;

    p.calls.clear();
    // A block shorter than one chunk makes a single call of its own length. The 21st output sample
    // is a guard that must keep its -1.
    std::vector<double> shortIn = ramp(20), shortOut(21, -1.0);
    p.processMono(shortIn.data(), shortOut.data(), 20);
    EXPECT_EQ(p.calls, (Calls{{"mono", 20}}));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(shortOut[size_t(i)], shortIn[size_t(i)] + 1.0);
    EXPECT_EQ(shortOut[20], -1.0);
}

TEST(ProcessingModeRenderers, TailOfAPassThroughProcessorIsTheDryInputInEveryRouting)
{
    Probe p;
    // Without marks the probe answers silence with silence, so only the dry input is left in the
    // output.
    p.markCalls = false;
    p.setTemporaryProcessingModeSettings(10000.0f, Mode::Process, true);
    p.setProcessingMode(Mode::TemporaryTail);
    const std::vector<double> inL = ramp(70), inR = ramp(70, -50.0);
    std::vector<double> outL(70), outR(70);
    p.processMono(inL.data(), outL.data(), 70);
    EXPECT_EQ(outL, inL);
    p.processMonoToDualMono(inL.data(), outL.data(), outR.data(), 70);
    EXPECT_EQ(outL, inL);
    EXPECT_EQ(outR, inL);
    p.processStereo(inL.data(), inR.data(), outL.data(), outR.data(), 70);
    EXPECT_EQ(outL, inL);
    EXPECT_EQ(outR, inR);
    // The probe would write the sum of both inputs to both outputs, but it is fed silence, so each
    // channel keeps its own dry signal.
    p.processStereoToDualMono(inL.data(), inR.data(), outL.data(), outR.data(), 70);
    EXPECT_EQ(outL, inL);
    EXPECT_EQ(outR, inR);
    // 70 samples split into 32 + 32 + 6, so each of the four routings makes three calls and the
    // last one has 6 samples.
    EXPECT_EQ(p.calls.size(), 4u * 3u);
    EXPECT_EQ(p.calls.back(), (Probe::Call{"stereoToDualMono", 6}));
}

TEST(ProcessingModeRenderers, PostMuteRunsTheProcessorOnTheRealInputAndZeroesItsOutput)
{
    Probe p;
    p.setTemporaryProcessingModeSettings(10000.0f, Mode::Process, true);
    p.setProcessingMode(Mode::TemporaryPostMute);
    std::vector<double> inL = ramp(40), inR = ramp(40), outL(40, 9.0), outR(40, 9.0);
    p.processStereo(inL.data(), inR.data(), outL.data(), outR.data(), 40);
    // Unlike the tail, post-mute hands the block over whole: one call of 40 samples, not 32 and 8.
    EXPECT_EQ(p.calls, (Calls{{"stereo", 40}}));
    EXPECT_EQ(outL, std::vector<double>(40, 0.0));
    EXPECT_EQ(outR, std::vector<double>(40, 0.0));
}

TEST(ProcessingModeRenderers, TemporaryModeOf1000SamplesEndsAfterTheFourthBlockOf256)
{
    for (Mode::Value temporary : {Mode::TemporaryPostMute, Mode::TemporaryTail})
    {
        Probe p(2, 2, 1000.0f); // 1 ms is one sample
        p.setTemporaryProcessingModeSettings(1000.0f, Mode::Process, true);
        EXPECT_EQ(p.getTemporaryDuration(), 1000);
        p.setProcessingMode(temporary);
        // Entering the temporary mode logs hooks too; dropping them leaves only those of the
        // automatic switch.
        p.hooks.clear();
        std::vector<double> in(256, 1.0), out(256);
        for (int block = 1; block <= 4; ++block)
        {
            p.processMono(in.data(), out.data(), 256);
            // The counter reads 256, 512, 768, then 1024, which is the first value to reach 1000.
            // The switch comes once the fourth block is done, so that block is still rendered
            // entirely in the temporary mode.
            EXPECT_EQ(p.getProcessingMode(), block < 4 ? temporary : Mode::Process) << block;
        }
        // The counter advances by whole blocks, so it stops past the duration and is not clipped
        // to 1000.
        EXPECT_EQ(p.getTemporaryCounter(), 1024);
        EXPECT_EQ(p.hooks, (std::vector<std::string>{"modeAboutToChange 10 from " + std::to_string(temporary),
                                                     "routing 0", "modeChange 10"}));
        // The fifth block is the processor's own output.
        p.calls.clear();
        p.processMono(in.data(), out.data(), 256);
        EXPECT_EQ(p.calls, (Calls{{"mono", 256}}));
        // The log was cleared, so the mark is 1 again: 2 x 1 + 1 = 3.
        EXPECT_EQ(out[0], 3.0);
    }
}

TEST(ProcessingModeRenderers, DurationZeroEndsAtOnceAndATargetEqualToTheModeNeverEnds)
{
    Probe p;
    // With duration 0 the first block already satisfies the limit.
    p.setTemporaryProcessingModeSettings(0.0f, Mode::Bypass, true);
    p.setProcessingMode(Mode::TemporaryTail);
    std::vector<double> x(16, 1.0);
    p.processMono(x.data(), x.data(), 16);
    EXPECT_EQ(p.getProcessingMode(), Mode::Bypass);

    Probe q;
    // The target is the temporary mode itself, so reaching the duration changes nothing and the
    // counter runs on: 3 x 16 = 48.
    q.setTemporaryProcessingModeSettings(0.0f, Mode::TemporaryPostMute, true);
    q.setProcessingMode(Mode::TemporaryPostMute);
    for (int i = 0; i < 3; ++i)
        q.processMono(x.data(), x.data(), 16);
    EXPECT_EQ(q.getProcessingMode(), Mode::TemporaryPostMute);
    EXPECT_EQ(q.getTemporaryCounter(), 48);

    // An empty block renders nothing, and still counts: with duration 0 it ends the mode.
    Probe r;
    r.setTemporaryProcessingModeSettings(0.0f, Mode::Mute, true);
    r.setProcessingMode(Mode::TemporaryTail);
    r.processMono(x.data(), x.data(), 0);
    EXPECT_TRUE(r.calls.empty());
    EXPECT_EQ(r.getProcessingMode(), Mode::Mute);
}

TEST(ProcessingModeRenderers, SpillOverTailOnMasterBypassRingsOutThenBypasses)
{
    // An effect with a tail: when the master mode is about to become Bypass it enters its tail, which plays
    // to its end and hands over to the master's Bypass.
    class TailEffect : public ProbeProcessor<double>
    {
    public:
        TailEffect() : ProbeProcessor<double>(2, 2, 1000.0f)
        {
            // 64 ms at 1000 Hz is 64 samples, exactly the two blocks of 32 played below.
            setTemporaryProcessingModeSettings(64.0f, Mode::Bypass, false);
        }

    protected:
        // Replaces the probe's logging hook. An immediate change skips the tail.
        void onMasterProcessingModeAboutToChange(Mode::Value mode, bool immediate) override
        {
            if (mode == Mode::Bypass && !immediate)
                setProcessingMode(Mode::TemporaryTail);
        }
    } effect;
    // The hook runs inside this call, so the tail is already the current mode when it returns.
    effect.setMasterProcessingMode(Mode::Bypass, false);
    EXPECT_EQ(effect.getProcessingMode(), Mode::TemporaryTail);
    std::vector<double> x(32, 1.0);
    effect.processMono(x.data(), x.data(), 32);
    effect.processMono(x.data(), x.data(), 32);
    EXPECT_EQ(effect.getProcessingMode(), Mode::Bypass);
    effect.calls.clear();
    // The tail was rendered in place and added its marks to the buffer, so it is refilled before
    // bypass is checked.
    std::fill(x.begin(), x.end(), 1.0);
    effect.processMono(x.data(), x.data(), 32);
    EXPECT_TRUE(effect.calls.empty());
    EXPECT_EQ(x, std::vector<double>(32, 1.0));
}

TEST(ProcessingModeRenderers, FloatRenderersBehaveLikeTheDoubleOnes)
{
    ProbeProcessor<float> p;
    p.setTemporaryProcessingModeSettings(10000.0f, Mode::Process, true);
    p.setProcessingMode(Mode::TemporaryTail);
    std::vector<float> in(100, 1.0f), out(100);
    p.processMono(in.data(), out.data(), 100);
    EXPECT_EQ(p.calls.size(), 4u);
    // The last sample lies in the fourth chunk: dry 1 plus mark 4.
    EXPECT_EQ(out[99], 5.0f);
    p.setProcessingMode(Mode::Mute);
    // The input buffer doubles as the right output, so muting must zero it as well.
    p.processMonoToDualMono(in.data(), out.data(), in.data(), 100);
    EXPECT_EQ(out, std::vector<float>(100, 0.0f));
    EXPECT_EQ(in, std::vector<float>(100, 0.0f));
}
