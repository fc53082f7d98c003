/*
 * Checks what processors inherit from their base classes: scratch buffers, conversion between
 * float and double, processing modes and parameters that drive the DSP. A call in the other
 * precision is converted through the scratch buffers, handled in the processor's own precision and
 * rounded back. Those buffers exist only after a positive block size has been set, and a block
 * longer than their capacity is handled in pieces. The temporary buffer holder tested in between
 * follows a different growth rule.
 */
#include "ProbeProcessor.h"
#include "pyravin_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "pyravin_audio/processors/TemporaryBufferHolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using namespace ProcessorTesting;

namespace
{
// Adds no processing of its own and sets no block size, so the base class's buffer handling can be
// observed from its initial state.
class Plain : public Pyravin::SpecializedAudioProcessor<double>
{
public:
    Plain(int inputs, int outputs) : Pyravin::SpecializedAudioProcessor<double>(inputs, outputs, 44100.0f) {}
};

// Sixteen bytes is the alignment that aligned 128-bit SIMD loads and stores require.
bool isAligned(const void* p)
{
    return reinterpret_cast<uintptr_t>(p) % 16 == 0;
}

// Goes through the allocated buffers rather than the current channel count, so buffers kept from
// an earlier, higher count are checked as well. A failing ASSERT leaves only this helper; the
// calling test carries on.
void expectZeroedScratch(Plain& p, int capacity)
{
    // Comes first because the loops below read each buffer up to this capacity.
    ASSERT_EQ(p.getScratchCapacity(), capacity);
    for (int c = 0; c < p.getNumAllocatedInputScratch(); ++c)
    {
        ASSERT_NE(p.getInputScratch(c), nullptr);
        EXPECT_TRUE(isAligned(p.getInputScratch(c)));
        for (int i = 0; i < capacity; ++i)
            ASSERT_EQ(p.getInputScratch(c)[i], 0.0);
    }
    for (int c = 0; c < p.getNumAllocatedOutputScratch(); ++c)
    {
        ASSERT_NE(p.getOutputScratch(c), nullptr);
        EXPECT_TRUE(isAligned(p.getOutputScratch(c)));
        for (int i = 0; i < capacity; ++i)
            ASSERT_EQ(p.getOutputScratch(c)[i], 0.0);
    }
}
} // namespace

TEST(SpecializedAudioProcessor, ScratchIsSizedToTheNextPowerOfTwoAndOnlyGrows)
{
    Plain p(2, 2);
    EXPECT_EQ(p.getScratchCapacity(), 0);
    EXPECT_EQ(p.getInputScratch(0), nullptr);
    // 300 is rounded up to 512, while the block size itself stays 300.
    p.setBlockSize(300);
    expectZeroedScratch(p, 512);
    EXPECT_EQ(p.getBlockSize(), 300);
    // Zero and negative sizes are ignored, so the 300 set before remains.
    p.setBlockSize(0);
    p.setBlockSize(-5);
    EXPECT_EQ(p.getBlockSize(), 300);

    struct Step
    {
        int blockSize, capacity;
    };
    // The processor still has its capacity of 512 here. Sizes up to 512 fit, 600 raises it to
    // 1024, and the final 512 does not lower it again. The reported block size follows every step,
    // down as well as up.
    for (const Step s : {Step{1, 512}, Step{512, 512}, Step{256, 512}, Step{500, 512}, Step{600, 1024},
                         Step{1024, 1024}, Step{512, 1024}})
    {
        p.setBlockSize(s.blockSize);
        EXPECT_EQ(p.getBlockSize(), s.blockSize);
        EXPECT_EQ(p.getScratchCapacity(), s.capacity) << s.blockSize;
    }
    Plain one(1, 1);
    // 1 is itself a power of two, so it is not rounded up.
    one.setBlockSize(1);
    EXPECT_EQ(one.getScratchCapacity(), 1);
}

TEST(SpecializedAudioProcessor, NewChannelsGetScratchAndKeepItWhenTheCountShrinks)
{
    Plain p(1, 1);
    p.setBlockSize(256);
    // With a block size already set, the two added channels get their buffers at once, without
    // another setBlockSize call.
    p.setNumInputChannels(3);
    EXPECT_EQ(p.getNumAllocatedInputScratch(), 3);
    expectZeroedScratch(p, 256);
    // Comparing this address later shows that the buffer was kept, not freed and allocated anew.
    double* third = p.getInputScratch(2);
    p.setNumInputChannels(1);
    EXPECT_EQ(p.getNumAllocatedInputScratch(), 3);
    p.setNumInputChannels(3);
    EXPECT_EQ(p.getInputScratch(2), third);

    // A block size raised while the count was 1 grows every allocated buffer.
    p.setNumInputChannels(1);
    // Channels 2 and 3 are unused at this moment. If growth skipped them, raising the count again
    // would bring back 256-sample buffers for blocks of up to 1000 samples.
    p.setBlockSize(1000);
    p.setNumInputChannels(3);
    expectZeroedScratch(p, 1024);

    // Channels added before any block size stay without scratch until the first one.
    Plain q(1, 1);
    q.setNumOutputChannels(2);
    EXPECT_EQ(q.getNumAllocatedOutputScratch(), 2);
    EXPECT_EQ(q.getOutputScratch(1), nullptr);
    q.setBlockSize(64);
    expectZeroedScratch(q, 64);
}

// Every float has an exact double, so a bypassed float block must survive the way through a double
// processor bit for bit.
TEST(SpecializedAudioProcessor, BypassIsBitExactThroughTheOtherPrecision)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> in(512);
    for (float& x : in)
        x = uniform(random);
    in[0] = 1e-40f; // a denormal survives too
    // memcmp is used below because == would treat -0.0 and 0.0 as equal and miss a lost sign.
    in[1] = -0.0f;

    ProbeProcessor<double> d;
    d.setProcessingMode(Mode::Bypass);
    std::vector<float> l(512), r(512);
    d.processMono(in.data(), l.data(), 512);
    EXPECT_EQ(0, std::memcmp(in.data(), l.data(), in.size() * sizeof(float)));
    d.processStereo(in.data(), in.data(), l.data(), r.data(), 512);
    EXPECT_EQ(0, std::memcmp(in.data(), r.data(), in.size() * sizeof(float)));

    ProbeProcessor<float> f;
    f.setProcessingMode(Mode::Bypass);
    // The doubles are made from floats, so narrowing them to float loses nothing. Arbitrary
    // doubles could not be expected to come back unchanged.
    std::vector<double> inD(in.begin(), in.end()), outD(512), outR(512);
    f.processMonoToStereo(inD.data(), outD.data(), outR.data(), 512);
    EXPECT_EQ(inD, outD);
    EXPECT_EQ(inD, outR);
    // Bypass copies the input without reaching the processing methods, in either precision.
    EXPECT_TRUE(d.calls.empty());
    EXPECT_TRUE(f.calls.empty());
}

TEST(SpecializedAudioProcessor, OtherPrecisionGetsTheRoundedResultOfTheOwnPrecision)
{
    // Thirds and sevenths have no exact binary form, so dividing in double and rounding once can
    // differ from dividing in float. The different divisors also tell the right stereo channel
    // from the left.
    class Third : public Pyravin::SpecializedAudioProcessor<double>
    {
    public:
        Third() : Pyravin::SpecializedAudioProcessor<double>(2, 2, 44100.0f) { setBlockSize(8); }

    protected:
        void onProcessMono(const double* in, double* out, int n) override
        {
            for (int i = 0; i < n; ++i)
                out[i] = in[i] / 3.0;
        }
        void onProcessStereo(const double* inL, const double* inR, double* outL, double* outR, int n) override
        {
            for (int i = 0; i < n; ++i)
            {
                outL[i] = inL[i] / 3.0;
                outR[i] = inR[i] / 7.0;
            }
        }
    } p;
    std::vector<float> in = {1, 2, 5, 1e-3f}, l(4), r(4);
    p.processMono(in.data(), l.data(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(l[size_t(i)], static_cast<float>(double(in[size_t(i)]) / 3.0));
    p.processStereo(in.data(), in.data(), l.data(), r.data(), 4);
    p.processStereoToDualMono(in.data(), in.data(), l.data(), r.data(), 4); // not implemented: untouched
    // Still the value from the stereo call: 5 / 7, not something written by the dual mono call in
    // between.
    EXPECT_EQ(r[2], static_cast<float>(5.0 / 7.0));
    // The class has no override for this routing. The mono method supplies the result, and both
    // outputs receive it.
    p.processMonoToDualMono(in.data(), l.data(), r.data(), 4);
    EXPECT_EQ(r[1], static_cast<float>(2.0 / 3.0));
    EXPECT_EQ(l, r);

    // The mode applies in the own precision, also through the multichannel entry of the other one.
    p.setProcessingMode(Mode::Mute);
    const float* inputs[] = {in.data()};
    float* outputs[] = {l.data()};
    p.setProcessingMode(Mode::Process);
    // The last mode set is the one in force for the call below. The output still holds thirds from
    // before, so the zeros must really be written.
    p.setProcessingMode(Mode::TemporaryPostMute);
    p.processMultichannel(inputs, outputs, 1, 1, 4);
    EXPECT_EQ(l, std::vector<float>(4, 0.0f));
    // An empty block only has to return; nothing is checked after it.
    p.processMono(in.data(), l.data(), 0);
}

// Unlike the processor's scratch, the capacity is not rounded to a power of two: 700 gives 700,
// not 1024.
TEST(TemporaryBufferHolder, StartsAt512AndGrowsToExactlyTheBlockSizeKeepingContents)
{
    Pyravin::TemporaryBufferHolder<float, 2> holder;
    EXPECT_EQ(holder.getCapacity(), 512);
    EXPECT_EQ(holder.getBlockSize(), 512);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(holder.getBuffer(1)[i], 0.0f);
    // A mark in the last sample of the old buffer, to show that growing copies the contents to
    // their end.
    holder.getBuffer(1)[511] = 4.0f;
    holder.setBlockSize(256);
    EXPECT_EQ(holder.getCapacity(), 512);
    EXPECT_EQ(holder.getBlockSize(), 256);
    holder.setBlockSize(700);
    EXPECT_EQ(holder.getCapacity(), 700);
    EXPECT_EQ(holder.getBuffer(1)[511], 4.0f);
    holder.getBuffer(0)[699] = 1.0f; // the grown buffer is writable to its end (ASan checks)
    holder.setBlockSize(600);
    EXPECT_EQ(holder.getCapacity(), 700);
}

namespace
{
/** A model-shaped processor: a gain parameter and an on/off status parameter that sets the own mode. */
class GainModel : public Pyravin::ProgrammableSpecializedAudioProcessor<double>
{
public:
    enum Parameters
    {
        Gain,
        Status
    };

    // The counter belongs to the test and must outlive the model, because the destructor writes to
    // it.
    explicit GainModel(int* destroyed)
        : Pyravin::ProgrammableSpecializedAudioProcessor<double>("Gain", 2, 1, 2, 48000.0f),
          destroyed(destroyed)
    {
        // The default is normalised: 0.5 in the range 0 to 4 is a gain of 2, which the first block
        // in the test below expects.
        registerParameter(Gain, "Gain", 0.5f, Pyravin::Range<float>{0.0f, 4.0f});
        registerParameter(Status, "Status", 1.0f, Pyravin::Range<float>{0.0f, 1.0f});
        setBlockSize(64);
        reloadProgram();
    }
    ~GainModel() override { ++*destroyed; }

    // Receives the normalised value. The gain is read back in its range instead, which relies on
    // the new value being stored before this call: 0.25 then gives 1.0.
    void onParameterValueChange(int index, float value) override
    {
        if (index == Gain)
            gain = getParameterValueInRange(Gain);
        else if (index == Status)
            setProcessingMode(value >= 0.5f ? Mode::Process : Mode::Bypass);
    }

protected:
    void onProcessMono(const double* in, double* out, int n) override
    {
        for (int i = 0; i < n; ++i)
            out[i] = gain * in[i];
    }

private:
    int* destroyed;
    // Starts at 0, so the default gain can only get here through onParameterValueChange.
    double gain = 0.0;
};
} // namespace

TEST(ProgrammableSpecializedAudioProcessor, ParametersDriveTheDspAndTheOwnMode)
{
    int destroyed = 0;
    auto* model = new GainModel(&destroyed);
    EXPECT_TRUE(model->getName().equals("Gain"));
    EXPECT_EQ(model->getNumParameters(), 2);
    std::vector<float> in = {1.0f, -0.5f}, outL(2), outR(2);
    // Float input, a double model and only a mono method: the block is converted, processed once
    // and written to both outputs.
    model->processMonoToStereo(in.data(), outL.data(), outR.data(), 2);
    EXPECT_EQ(outR, (std::vector<float>{2.0f, -1.0f}));

    model->setParameterValue(GainModel::Gain, 0.25f);
    model->processMono(in.data(), outL.data(), 2);
    EXPECT_EQ(outL, (std::vector<float>{1.0f, -0.5f}));
    // This sets a gain of 4. The unchanged output below shows that bypass skips it.
    model->setParameterValue(GainModel::Gain, 1.0f);
    model->setParameterValue(GainModel::Status, 0.0f);
    EXPECT_EQ(model->getProcessingMode(), Mode::Bypass);
    model->processMono(in.data(), outL.data(), 2);
    EXPECT_EQ(outL, in);

    // Deleting through the component base releases the whole processor (ASan checks the rest).
    Pyravin::ProgrammableComponent* component = model;
    delete component;
    EXPECT_EQ(destroyed, 1);
}

TEST(SpecializedAudioProcessor, BlocksLongerThanTheScratchGoThroughInPiecesAndUnpreparedOnesAreSilenced)
{
    // A scratch of 64 samples splits the 200 into three pieces of 64 and one of 8.
    ProbeProcessor<double> p(2, 2, 44100.0f, 64);
    p.markCalls = false;
    std::vector<float> in(200, 1.5f), outL(200), outR(200);
    p.processStereo(in.data(), in.data(), outL.data(), outR.data(), 200);
    EXPECT_EQ(p.calls, (std::vector<ProbeProcessor<double>::Call>{
                           {"stereo", 64}, {"stereo", 64}, {"stereo", 64}, {"stereo", 8}}));
    // The factors 2 and 3 differ between the channels, so swapped outputs or a badly placed piece
    // would show.
    EXPECT_EQ(outL, std::vector<float>(200, 3.0f));
    EXPECT_EQ(outR, std::vector<float>(200, 4.5f));

    // Without a block size there is no scratch to convert the floats through, so the output is
    // cleared and its old 7s do not remain.
    Plain unprepared(1, 1);
    std::vector<float> out(16, 7.0f);
    unprepared.processMono(in.data(), out.data(), 16);
    EXPECT_EQ(out, std::vector<float>(16, 0.0f));
}
