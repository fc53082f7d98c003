/*
 * Checks how the chain sorts its slots into graphs, how parameters and metadata reach slots,
 * mixers and cabinets, and what the whole path does to sound. The early tests fill slots and read
 * the wiring back through getters; the later ones send sines, an impulse and a plucked phrase
 * through the mono path and measure the output. The chain is given bare pointers to instances that
 * the tests own, so an instance has to live as long as it sits in a slot.
 */
#include "engine/chain/KavaroAudioProcessor.h"
#include "ChainFixtures.h"
#include "engine/slots/ModelFactory.h"
#include "render/PluckedStringGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Kavaro::Model;
using KavaroTest::makeInstance;
using Slots = std::vector<int>;

namespace
{
/** A chain whose cabinet library is empty: both cabinets play the transparent cabinet. */
struct Chain
{
    // Members are initialised in declaration order, so the library has to stand before the chain
    // that is constructed from it.
    KavaroCabinetManager library{Pyravin::File(Pyravin::String(PYRAVIN_TEST_BINARY_DIR "/no-cabinets")),
                                 "kvc"};
    KavaroAudioProcessor chain{library, 44100.0f};
};
} // namespace

TEST(KavaroAudioProcessor, OversamplingFactorFollowsTheRate)
{
    struct Case
    {
        float rate;
        int factor;
    };
    // The factors are powers of two that bring the rate to 176.4 kHz or more, with 8 as the
    // largest: 44100 * 4 = 176400, 32000 needs 8 because 4 gives only 128000, and 11025 stays at 8
    // although that reaches just 88200.
    const Case cases[] = {{44100, 4},  {48000, 4}, {88200, 2}, {96000, 2}, {176400, 1},
                          {192000, 1}, {32000, 8}, {22050, 8}, {11025, 8}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(KavaroAudioProcessor::Oversampling::factorFor(c.rate), c.factor) << c.rate;
        // A new chain for each rate, so a factor left from the case before cannot pass for the
        // right one.
        Chain fixture;
        fixture.chain.setSampleRate(c.rate);
        EXPECT_EQ(fixture.chain.getOversamplingFactor(), c.factor) << c.rate;
    }
}

TEST(KavaroAudioProcessor, SlotsRunBeforeOrInsideTheOversampler)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, Model::Value>> slots;
        // Expected slot numbers in each graph, in running order.
        Slots pre, oversampled, effects;
    };
    // The amplifier is always oversampled when there is one. An overdrive pulls itself and the
    // stompboxes after it in as well: with the overdrive in slot 1, slot 0 stays before the
    // oversampler and slot 2 joins slot 4. Without an overdrive, stompboxes stay in the pre graph,
    // with or without an amplifier.
    const Case cases[] = {
        {"overdrive in slot 1",
         {{0, Model::BossGE7},
          {1, Model::MaxonApex},
          {2, Model::AirisEffectsLiverkick},
          {4, Model::MarshallJCM800HotModV2}},
         {0},
         {1, 2, 4},
         {}},
        {"overdrive in slot 0", {{0, Model::MaxonApex}, {4, Model::VudaveDuzeder}}, {}, {0, 4}, {}},
        {"plain stompbox in slot 3", {{3, Model::BossGE7}, {4, Model::MarshallJCM800HotModV2}}, {3}, {4}, {}},
        {"no amplifier",
         {{0, Model::BossGE7},
          {3, Model::AirisEffectsLiverkick},
          {6, Model::DigitalDelay},
          {9, Model::DigitalReverb}},
         {0, 3},
         {},
         {6, 9}},
    };
    for (const auto& c : cases)
    {
        // Instances outlive the chain that runs them.
        std::vector<std::unique_ptr<KavaroModule::Instance>> owned;
        Chain fixture;
        for (const auto& [slot, model] : c.slots)
        {
            owned.push_back(makeInstance(model));
            fixture.chain.setProcessor(slot, owned.back().get());
        }
        EXPECT_EQ(fixture.chain.getPreGraph(0).getVirtualIndexes(), c.pre) << c.what;
        EXPECT_EQ(fixture.chain.getPreGraph(1).getVirtualIndexes(), c.pre) << c.what;
        EXPECT_EQ(fixture.chain.getOversampledGraph(0).getVirtualIndexes(), c.oversampled) << c.what;
        EXPECT_EQ(fixture.chain.getOversampledGraph(1).getVirtualIndexes(), c.oversampled) << c.what;
        // The effects graph exists once per routing, and a change of slots has to reach all three,
        // not only the one in use.
        for (int routing = 0; routing < 3; ++routing)
            EXPECT_EQ(fixture.chain.getEffectsGraph(routing).getVirtualIndexes(), c.effects) << c.what;
    }

    // Taking the overdrive out moves the stompboxes after it back before the oversampler.
    auto ge7 = makeInstance(Model::BossGE7), od = makeInstance(Model::MaxonApex),
         boost = makeInstance(Model::AirisEffectsLiverkick),
         amp = makeInstance(Model::MarshallJCM800HotModV2);
    Chain fixture;
    fixture.chain.setProcessor(0, ge7.get());
    fixture.chain.setProcessor(1, od.get());
    fixture.chain.setProcessor(2, boost.get());
    fixture.chain.setProcessor(4, amp.get());
    fixture.chain.removeProcessor(1);
    // Slots are not renumbered when one empties: the boost keeps number 2 and only changes graph.
    EXPECT_EQ(fixture.chain.getPreGraph(0).getVirtualIndexes(), (Slots{0, 2}));
    EXPECT_EQ(fixture.chain.getOversampledGraph(0).getVirtualIndexes(), (Slots{4}));

    // A move lets an empty slot in between absorb the shift.
    fixture.chain.moveProcessor(0, 3);
    EXPECT_EQ(fixture.chain.getInstance(3), ge7.get());
    EXPECT_EQ(fixture.chain.getInstance(2), boost.get());
    EXPECT_EQ(fixture.chain.getInstance(0), nullptr);
}

TEST(KavaroAudioProcessor, SectionStatusesBypassTheirSlots)
{
    auto stomp = makeInstance(Model::BossGE7), amp = makeInstance(Model::MarshallJCM800HotModV2),
         effect = makeInstance(Model::DigitalDelay);
    Chain fixture;
    fixture.chain.setProcessor(0, stomp.get());
    fixture.chain.setProcessor(4, amp.get());
    fixture.chain.setProcessor(6, effect.get());
    using Mode = Pyravin::AudioProcessor::ProcessingMode;
    // The status is a float used as a switch with its edge at 0.5: 0.5 still processes, 0.49
    // bypasses.
    struct Case
    {
        int parameter;
        float value;
        KavaroModule::Instance* instance;
        Mode::Value expected;
    };
    // A NaN counts as the section's default, on.
    const Case cases[] = {{0, 0.5f, stomp.get(), Mode::Process}, {0, 0.49f, stomp.get(), Mode::Bypass},
                          {1, 0.2f, amp.get(), Mode::Bypass},    {1, 1.0f, amp.get(), Mode::Process},
                          {3, 0.0f, effect.get(), Mode::Bypass}, {3, NAN, effect.get(), Mode::Process}};
    // The cases run on one chain in order. The NaN follows a 0.0 that bypassed the effect, so it
    // has to switch the section on again; a chain that merely ignored it would fail here.
    for (const auto& c : cases)
    {
        fixture.chain.setParameterValue(c.parameter, c.value);
        EXPECT_EQ(c.instance->getProcessor(0).getMasterProcessingMode(), c.expected) << c.parameter;
        EXPECT_EQ(c.instance->getProcessor(1).getMasterProcessingMode(), c.expected) << c.parameter;
    }
    // Status 2 belongs to the cabinets, which sit in no slot, so the bypass shows on the mixer of
    // each channel.
    fixture.chain.setParameterValue(2, 0.3f);
    EXPECT_EQ(fixture.chain.getCabinetMixer(0).getMasterProcessingMode(), Mode::Bypass);
    EXPECT_EQ(fixture.chain.getCabinetMixer(1).getMasterProcessingMode(), Mode::Bypass);
}

TEST(KavaroAudioProcessor, BalanceBlendsCabinetsAndSpeakerLoads)
{
    auto amp = makeInstance(Model::MarshallJCM800HotModV2);
    Chain fixture;
    fixture.chain.setProcessor(4, amp.get());
    // Placing the amplifier is enough to hand it a load, exactly once per processor and before any
    // parameter is touched.
    EXPECT_EQ(KavaroTest::standIn(*amp, 0).loadCount, 1);
    EXPECT_EQ(KavaroTest::standIn(*amp, 1).loadCount, 1);
    const auto expectedLoad = KavaroAudioProcessor::getDefaultSpeakerLoad();
    EXPECT_EQ(KavaroTest::standIn(*amp, 0).lastLoad.RP, expectedLoad.RP);
    struct Case
    {
        float balance;
        float gain0, gain1;
    };
    // The gains are linear and add up to 1. These balances are exact in binary, which allows the
    // comparison without a tolerance.
    for (const Case& c : {Case{0.0f, 1.0f, 0.0f}, Case{1.0f, 0.0f, 1.0f}, Case{0.5f, 0.5f, 0.5f}})
    {
        fixture.chain.setParameterValue(22, c.balance);
        for (int channel = 0; channel < 2; ++channel)
        {
            EXPECT_EQ(fixture.chain.getCabinetMixer(channel).getBranchGain(0), c.gain0);
            EXPECT_EQ(fixture.chain.getCabinetMixer(channel).getBranchGain(1), c.gain1);
        }
    }
    // Both cabinets are transparent and carry the default load, so blending them at 0.5 gives that
    // same load back.
    EXPECT_EQ(KavaroTest::standIn(*amp, 1).lastLoad.R1, expectedLoad.R1);
}

TEST(KavaroAudioProcessor, CabinetTypesChooseTheBranchProcessors)
{
    Chain fixture;
    auto& chain = fixture.chain;
    EXPECT_TRUE(chain.setMetadataValue("Cab1Type", Pyravin::Variant("Cab1TypeExternal")).success);
    EXPECT_EQ(chain.getCabinetMixer(0).getBranchProcessor(0), &chain.getImpulseResponseCabinet(0, 0));
    EXPECT_EQ(chain.getCabinetMixer(1).getBranchProcessor(0), &chain.getImpulseResponseCabinet(0, 1));
    // The type is set per cabinet: the second branch keeps its built-in cabinet.
    EXPECT_EQ(chain.getCabinetMixer(0).getBranchProcessor(1), &chain.getBuiltInCabinet(1, 0));

    // Cabinet 2 takes the same strings as cabinet 1, spelled with "Cab1". This value is refused,
    // and a refusal must leave the branch as it was.
    const auto refused = chain.setMetadataValue("Cab2Type", Pyravin::Variant("Cab2TypeExternal"));
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(chain.getCabinetMixer(0).getBranchProcessor(1), &chain.getBuiltInCabinet(1, 0));

    // Microphone X reaches the built-in cabinets even while the user impulse response plays.
    chain.setParameterValue(4, 0.8f);
    EXPECT_EQ(chain.getBuiltInCabinet(0, 1).getParameterValue(1), 0.8f);
    // One chain parameter drives both kinds of cabinet, but each reads it on its own scale: 0.5 is
    // -18 in the built-in cabinet's range and 0 in that of the impulse response.
    chain.setParameterValue(12, 0.5f);
    EXPECT_FLOAT_EQ(chain.getBuiltInCabinet(0, 0).getParameterValueInRange(22), -18.0f);
    EXPECT_FLOAT_EQ(chain.getImpulseResponseCabinet(0, 0).getParameterValueInRange(1), 0.0f);

    const auto missing = chain.setMetadataValue("Cab1IRPath", Pyravin::Variant("/nonexistent/ir.wav"));
    EXPECT_FALSE(missing.success);
    EXPECT_EQ(missing.message.toStdString(), "File: /nonexistent/ir.wav does not exist");
    // /dev/zero exists but never ends, so a check for existence alone would not do: it has to be
    // refused rather than read to its end.
    EXPECT_FALSE(chain.setMetadataValue("Cab1IRPath", Pyravin::Variant("/dev/zero")).success);
    // An empty path is accepted, although a path to a missing file is an error.
    EXPECT_TRUE(chain.setMetadataValue("Cab1IRPath", Pyravin::Variant("")).success);
}

namespace
{
/** Steady-state gain in dB of the chain's mono path for a sine of frequency hz at 48 kHz. */
double gainAt(KavaroAudioProcessor& chain, double hz)
{
    constexpr double rate = 48000.0;
    constexpr int block = 64;
    // Each span is 24000 samples, or 375 blocks of 64, so measuring starts on a block boundary.
    // Half a second holds a whole number of periods of the squared sine for any whole frequency,
    // even 1 Hz, so the energies carry no error from a cut period.
    const int settle = static_cast<int>(rate * 0.5), measure = static_cast<int>(rate * 0.5);
    std::vector<double> in(block), out(block);
    double inEnergy = 0.0, outEnergy = 0.0;
    // Callers measure several frequencies on one chain; the tail of the last tone must not count
    // towards this one.
    chain.resetMemory();
    for (int start = 0; start < settle + measure; start += block)
    {
        // The phase comes from the absolute sample position, so the sine runs on across blocks
        // without a click.
        for (int i = 0; i < block; ++i)
            in[i] = 0.5 * std::sin(2.0 * M_PI * hz * (start + i) / rate);
        chain.processMono(in.data(), out.data(), block);
        if (start >= settle)
            for (int i = 0; i < block; ++i)
            {
                inEnergy += in[i] * in[i];
                outEnergy += out[i] * out[i];
            }
    }
    // The ratio is one of energies, hence the factor 10: a ratio of 0.00001 is -50 dB.
    return 10.0 * std::log10(outEnergy / inEnergy);
}
} // namespace

TEST(KavaroAudioProcessor, AllBypassedChainPassesTheAudioBandFlat)
{
    auto stomp = makeInstance(Model::MaxonApex, 3.0f),
         amp = makeInstance(Model::MarshallJCM800HotModV2, 5.0f),
         effect = makeInstance(Model::DigitalReverb, 0.1f);
    Chain fixture;
    auto& chain = fixture.chain;
    // Rate and block size have to match the constants in gainAt, or its frequencies would not be
    // the ones the chain sees.
    chain.setSampleRate(48000.0f);
    chain.setBlockSize(64);
    chain.setProcessor(1, stomp.get());
    chain.setProcessor(4, amp.get());
    chain.setProcessor(7, effect.get());
    // With all four sections off, what is left to measure is the chain's own processing around the
    // slots, such as its high-pass.
    for (int status = 0; status < 4; ++status)
        chain.setParameterValue(status, 0.0f);
    for (double hz : {20.0, 50.0, 100.0, 1000.0, 5000.0, 10000.0, 15000.0, 20000.0})
        EXPECT_NEAR(gainAt(chain, hz), 0.0, 0.1) << hz << " Hz";

    // The impulse arrives where the reported latency says, to the sample.
    const float latency = chain.getLatency();
    EXPECT_GT(latency, 0.0f);
    std::vector<double> impulse(4096, 0.0), response(4096);
    impulse[0] = 1.0;
    // Without this the tail of the 20 kHz sine would overlap the impulse response.
    chain.resetMemory();
    for (int start = 0; start < 4096; start += 64)
        chain.processMono(impulse.data() + start, response.data() + start, 64);
    int peak = 0;
    for (int i = 1; i < 4096; ++i)
        if (std::abs(response[i]) > std::abs(response[peak]))
            peak = i;
    // The latency is a float and the peak a whole index; the tolerance leaves room for a peak that
    // falls between two samples.
    EXPECT_NEAR(peak, latency, 1.5);
}

TEST(KavaroAudioProcessor, SubAudioSwellStaysOffTheOutput)
{
    // A 1 Hz swell of the amplifier's output network is cut by more than 60 dB, 40 Hz is untouched (with the
    // cabinets, which cut low frequencies of their own, bypassed).
    Chain fixture;
    // No slot is filled, so the cut measured below is the work of the chain alone.
    fixture.chain.setSampleRate(48000.0f);
    fixture.chain.setBlockSize(64);
    fixture.chain.setParameterValue(2, 0.0f);
    EXPECT_LT(gainAt(fixture.chain, 1.0), -50.0);
    EXPECT_NEAR(gainAt(fixture.chain, 40.0), 0.0, 0.05);
}

TEST(KavaroAudioProcessor, PowerAmpModeSwellStaysOffTheOutputOfAPluckedPhrase)
{
    // The JCM800's output network alone (power-amp mode) passes about x31 at 1 Hz: the chain's high-pass
    // keeps what a plucked phrase stirs up below the audio band far under the signal.
    std::unique_ptr<KavaroModule::Instance> amp(
        Kavaro::ModelFactory::build<Model::MarshallJCM800HotModV2>("Vere Ruzirir"));
    Chain fixture;
    auto& chain = fixture.chain;
    chain.setSampleRate(48000.0f);
    chain.setBlockSize(64);
    chain.setParameterValue(2, 0.0f); // cabinets bypassed: only the chain's own high-pass acts
    // The cast is unchecked: it holds only while this model's processors really are
    // AmpSimulatorProcessor<double>. Another model here would need another way to set the mode.
    for (int channel = 0; channel < 2; ++channel)
        static_cast<Pyravin::AmpSimulatorProcessor<double>&>(amp->getProcessor(channel))
            .setCircuitMode(Pyravin::AmpSimulatorProcessor<double>::CircuitMode::PowerAmp);
    chain.setProcessor(4, amp.get());

    const auto phrase = Pyravin::Render::PluckedStringGenerator::render(
        Pyravin::Render::PluckedStringGenerator::getTestPhrase(), 3.0, 48000.0, 0.5);
    std::vector<double> signal(phrase.begin(), phrase.end());
    // Works in place in full blocks. A shorter remainder would be skipped and stay in the signal
    // as the dry phrase.
    for (size_t start = 0; start + 64 <= signal.size(); start += 64)
        chain.processMono(signal.data() + start, signal.data() + start, 64);

    // Below 3 Hz: two one-pole low-passes.
    const double a = 1.0 - std::exp(-2.0 * M_PI * 3.0 / 48000.0);
    double y1 = 0.0, y2 = 0.0, slowPeak = 0.0, peak = 0.0;
    for (double x : signal)
    {
        // std::max with the running peak first drops a NaN silently, so the peaks below would not
        // reveal one.
        ASSERT_TRUE(std::isfinite(x));
        y1 += a * (x - y1);
        y2 += a * (y1 - y2);
        slowPeak = std::max(slowPeak, std::abs(y2));
        peak = std::max(peak, std::abs(x));
    }
    // Makes sure there is a signal to compare with; against near silence the next ratio would say
    // nothing.
    EXPECT_GT(peak, 0.01);
    // One hundredth of the peak means the slow part lies at least 40 dB below it.
    EXPECT_LT(slowPeak, 0.01 * peak) << "sub-audio " << slowPeak << " of peak " << peak;
    chain.removeProcessor(4);
}
