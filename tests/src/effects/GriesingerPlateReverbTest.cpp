#include "models/reverb/GriesingerPlateReverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace Pyravin
{
namespace
{
using Engine = GriesingerPlateReverb<double>;

std::unique_ptr<Engine> makeEngine(float rate = 44100.0f)
{
    return std::make_unique<Engine>(Engine::Properties(), rate);
}

struct Lengths
{
    int preDelay;
    int tank[4];
    int input[4];
    int tankDiffusers[4];
    int excursion;
    int leftBase, rightBase;
};

void expectLengths(const Engine& engine, const Lengths& expected)
{
    EXPECT_EQ(engine.getPreDelayLine().getDelaySamples(), expected.preDelay);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(engine.getTankLine(i).getDelaySamples(), expected.tank[i]) << "tank line " << i;
        EXPECT_EQ(engine.getInputDiffuser(i).getDelayLine().getDelaySamples(), expected.input[i])
            << "input diffuser " << i;
        EXPECT_EQ(engine.getTankDiffuser(i).getDelayLine().getDelaySamples(), expected.tankDiffusers[i])
            << "tank diffuser " << i;
    }
    EXPECT_EQ(engine.getExcursionSamples(), expected.excursion);
    EXPECT_EQ(engine.getLeftModulationBase(), expected.leftBase);
    EXPECT_EQ(engine.getRightModulationBase(), expected.rightBase);
}

// Dattorro's lengths at 29761 Hz, given in milliseconds, become these sample counts; a rate change converts
// each line from its own millisecond length, and a return to 44.1 kHz lands on the construction lengths.
TEST(GriesingerPlateReverb, LineLengthsFollowTheSampleRate)
{
    const Lengths at44100{
        441, {6599, 5513, 6249, 4687}, {211, 159, 562, 411}, {1020, 2668, 1370, 3936}, 24, 996, 1346};
    const Lengths at48000{
        480, {7183, 6001, 6802, 5102}, {230, 174, 612, 448}, {1111, 2904, 1492, 4285}, 26, 1084, 1465};
    auto engine = makeEngine();
    expectLengths(*engine, at44100);
    engine->setSampleRate(48000.0f);
    expectLengths(*engine, at48000);
    engine->setSampleRate(44100.0f);
    EXPECT_EQ(engine->getPreDelayLine().getDelaySamples(), 441);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(engine->getTankLine(i).getDelaySamples(), at44100.tank[i], 1);
}

// Silence in, exact silence out, for every form, fresh and after a reset that follows loud input.
TEST(GriesingerPlateReverb, ZeroInputGivesExactZeros)
{
    auto engine = makeEngine();
    engine->setParameter(Engine::earlyReflectionsLevelId, 0.5);
    engine->setParameter(Engine::modulationDepthId, 1.0);
    engine->setParameter(Engine::modulationRateId, 1.0);
    std::vector<double> zeros(4096, 0.0), left(4096, 1.0), right(4096, 1.0);
    for (int pass = 0; pass < 2; ++pass)
    {
        engine->process(zeros.data(), left.data(), 4096);
        engine->process(zeros.data(), left.data(), right.data(), 4096);
        engine->process(zeros.data(), zeros.data(), left.data(), right.data(), 4096);
        for (int i = 0; i < 4096; ++i)
        {
            ASSERT_EQ(left[i], 0.0);
            ASSERT_EQ(right[i], 0.0);
        }
        std::vector<double> loud(4096, 0.7);
        engine->process(loud.data(), left.data(), right.data(), 4096);
        engine->resetMemory();
    }
}

// The mono form feeds the tank half the input and sums both tank outputs: it is half the sum of the
// mono-in stereo-out form's outputs when only the tank is heard.
TEST(GriesingerPlateReverb, MonoOutputIsHalfOfLeftPlusRight)
{
    auto mono = makeEngine(), stereo = makeEngine();
    for (Engine* e : {mono.get(), stereo.get()})
    {
        e->setParameter(Engine::dryLevelId, 0.0);
        e->setParameter(Engine::wetLevelId, 1.0);
        e->setParameter(Engine::modulationDepthId, 1.0);
        e->setParameter(Engine::modulationRateId, 0.5);
    }
    const int n = 20000;
    std::vector<double> in(n), out(n), left(n), right(n);
    for (int i = 0; i < n; ++i)
        in[i] = std::sin(0.013 * i) * std::exp(-1e-4 * i) + (i == 0 ? 1.0 : 0.0);
    mono->process(in.data(), out.data(), n);
    stereo->process(in.data(), left.data(), right.data(), n);
    double peak = 0.0;
    for (int i = 0; i < n; ++i)
    {
        ASSERT_NEAR(out[i], 0.5 * (left[i] + right[i]), 1e-12 * (1.0 + std::abs(out[i]))) << "sample " << i;
        peak = std::max(peak, std::abs(out[i]));
    }
    EXPECT_GT(peak, 0.01);
}

// However a run is cut into blocks (one sample, the 64 the parts run over at most, lengths that leave
// remainders, a block longer than the shortest lines) each form gives the same bits as one sample at a time,
// with and without modulation, at a low rate where the shortest line is shorter than the longest stretch, and
// for long enough that every ring wraps several times.
TEST(GriesingerPlateReverb, BlockCutsGiveTheSameBitsAsSingleSamples)
{
    struct Case
    {
        float rate;
        double modulationDepth;
    };
    for (const Case c : {Case{48000.0f, 0.0}, Case{48000.0f, 1.0}, Case{4000.0f, 0.7}})
    {
        const int n = static_cast<int>(3.0f * c.rate);
        std::vector<double> inLeft(n), inRight(n);
        for (int i = 0; i < n; ++i)
        {
            inLeft[i] = std::sin(0.013 * i) * std::exp(-2e-5 * i) + (i % 9000 == 0 ? 1.0 : 0.0);
            inRight[i] = std::cos(0.007 * i) * 0.5 - (i % 7000 == 5 ? 0.8 : 0.0);
        }
        const auto render = [&](int block, int form)
        {
            auto engine = makeEngine(c.rate);
            engine->setParameter(Engine::earlyReflectionsLevelId, 0.3);
            engine->setParameter(Engine::modulationDepthId, c.modulationDepth);
            engine->setParameter(Engine::modulationRateId, 0.5);
            std::vector<double> left(n), right(n);
            for (int start = 0; start < n; start += block)
            {
                const int m = std::min(block, n - start);
                if (form == 0)
                    engine->process(inLeft.data() + start, left.data() + start, m);
                else if (form == 1)
                    engine->process(inLeft.data() + start, left.data() + start, right.data() + start, m);
                else
                    engine->process(inLeft.data() + start, inRight.data() + start, left.data() + start,
                                    right.data() + start, m);
            }
            left.insert(left.end(), right.begin(), right.end());
            return left;
        };
        for (int form = 0; form < 3; ++form)
        {
            const std::vector<double> reference = render(1, form);
            for (const int block : {64, 100, 37, 2, 1000})
            {
                const std::vector<double> blocked = render(block, form);
                for (size_t i = 0; i < reference.size(); ++i)
                    ASSERT_EQ(blocked[i], reference[i])
                        << "rate " << c.rate << " form " << form << " block " << block << " sample " << i;
            }
        }
    }
}

TEST(GriesingerPlateReverb, WithoutWetEachOutputIsTheDryInput)
{
    auto engine = makeEngine();
    engine->setParameter(Engine::wetLevelId, 0.0);
    engine->setParameter(Engine::dryLevelId, 0.7);
    const int n = 3000;
    std::vector<double> l(n), r(n), outL(n), outR(n);
    for (int i = 0; i < n; ++i)
    {
        l[i] = std::sin(0.01 * i);
        r[i] = std::cos(0.03 * i);
    }
    engine->process(l.data(), r.data(), outL.data(), outR.data(), n);
    for (int i = 0; i < n; ++i)
    {
        ASSERT_EQ(outL[i], 0.7 * l[i]);
        ASSERT_EQ(outR[i], 0.7 * r[i]);
    }
}

TEST(GriesingerPlateReverb, ParameterRules)
{
    auto engine = makeEngine();

    // Pre-delay: at least 5 ms; the ring is reserved for 200 ms, so the longest one reuses it.
    const double* ring = engine->getPreDelayLine().getBuffer();
    EXPECT_EQ(engine->getPreDelayLine().getBufferSize(), 14112);
    engine->setParameter(Engine::preDelayId, 0.0);
    EXPECT_EQ(engine->getParameter(Engine::preDelayId), 5.0);
    EXPECT_EQ(engine->getPreDelayLine().getDelaySamples(), 221);
    engine->setParameter(Engine::preDelayId, 200.0);
    EXPECT_EQ(engine->getPreDelayLine().getDelaySamples(), 8820);
    EXPECT_EQ(engine->getPreDelayLine().getBuffer(), ring);

    struct DecayCase
    {
        double decay, gain;
    };
    for (const DecayCase c : {DecayCase{0.05, 0.25}, {0.2, 0.35}, {0.35, 0.5}, {0.9, 0.5}})
    {
        engine->setParameter(Engine::decayId, c.decay);
        EXPECT_DOUBLE_EQ(engine->getTankDiffuser(1).getGain(), c.gain) << c.decay;
        EXPECT_DOUBLE_EQ(engine->getTankDiffuser(3).getGain(), c.gain) << c.decay;
    }

    engine->setParameter(Engine::highPassFrequencyId, 10.0);
    EXPECT_DOUBLE_EQ(engine->getHighPassCoefficient(), 0.9985772684758795);
    engine->setParameter(Engine::lowPassFrequencyId, 22050.0);
    EXPECT_DOUBLE_EQ(engine->getInputLowPassCoefficient(), 0.7585469929947761);
    engine->setParameter(Engine::dampingId, 1.0);
    EXPECT_EQ(engine->getDampingCoefficient(), 0.0);
    engine->setParameter(Engine::decayDiffusionId, 0.4);
    EXPECT_EQ(engine->getTankDiffuser(0).getGain(), -0.4);

    engine->setParameter(Engine::modulationRateId, 0.0);
    EXPECT_EQ(engine->getModulator().increment, 0.0);

    for (const int id : {12, -1})
    {
        engine->setParameter(id, 3.0);
        EXPECT_EQ(engine->getParameter(id), 0.0);
    }
}

} // namespace
} // namespace Pyravin
