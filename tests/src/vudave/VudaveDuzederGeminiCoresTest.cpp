/*
 * Exercises the nonlinear solvers of three preamp channels sample by sample: their rest state,
 * their agreement with an independent Python solve, recovery from non-finite input, the delay
 * between lanes, component changes during play and the agreement of different solve paths.
 * Channels owns one configured solver per channel and reduces each to a single output, so the
 * tests can loop over channel numbers. Channel 1 is a scalar core, while channels 2 and 3 are
 * four-lane cores whose outputs are joined by cascadeLanes. The solvers keep state between
 * samples, so tests that need a known start build new Channels.
 */
#include "PythonScript.h"
#include "models/generation4/gemini/GeminiLaneCascade.h"
#include "models/generation4/vudave/VudaveDuzederPreampData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace Pyravin
{
namespace
{
namespace Data = VudaveDuzederPreampData;
namespace Models = VudaveDuzederTriodeModels;
constexpr float rate = 192000.0f;
using Packed = PackedType<double, InstructionSet::SSE2Pair>;

/** The three channel solvers, configured as the amplifier configures them; play() is one channel's sample. */
struct Channels
{
    Data::Ch1Core ch1{Models::hdModel, Models::hdModel, Models::hdModel, rate};
    std::unique_ptr<Data::Ch2Core> ch2 = std::make_unique<Data::Ch2Core>(
        Models::vectorizedTriodeModelDualCh2A, Models::vectorizedTriodeModelDualCh2B, rate);
    std::unique_ptr<Data::Ch3Core> ch3 = std::make_unique<Data::Ch3Core>(
        Models::vectorizedTriodeModelDualCh3A, Models::vectorizedTriodeModelDualCh3B, rate);

    // Each core is configured here, before the first sample can be played, so no test has to
    // remember the step.
    Channels()
    {
        Data::configure(ch1);
        Data::configure(*ch2);
        Data::configure(*ch3);
    }

    double play(int channel, double x)
    {
        if (channel == 1)
            return ch1.process(x);
        if (channel == 2)
        {
            // The return value of process is not used: the channel's sample comes from
            // cascadeLanes, which must run after process on the same sample and reads the lanes up
            // to the channel's last one.
            ch2->process(x);
            return cascadeLanes(*ch2, Data::ch2LastLane);
        }
        ch3->process(x);
        return cascadeLanes(*ch3, Data::ch3LastLane);
    }

    // The counts are running totals since construction, so a test that wants a part of the run
    // takes the difference of two readings.
    NewtonIterationCounts counts(int channel) const
    {
        if (channel == 1)
            return ch1.getNewtonIterationCounts();
        return channel == 2 ? ch2->getNewtonIterationCounts() : ch3->getNewtonIterationCounts();
    }
};

/** The channel's output at rest: V3's cathode, and the cathode followers of lane 2 and lane 3. */
const double idleOutputs[4] = {0.0, 200.37466897755027, 198.59132191207965, 198.5913219120992};

/** The reference script's signals: a 0.5 V, 440 Hz sine and a plucked tone decaying over 3 ms. */
std::vector<double> testSignal(const std::string& kind, int samples)
{
    std::vector<double> x(static_cast<size_t>(samples));
    for (int n = 0; n < samples; ++n)
    {
        const double t = n / static_cast<double>(rate);
        double value = 0.0;
        // Any kind other than "sine" produces the plucked tone.
        if (kind == "sine")
            value = 0.5 * std::sin(2.0 * M_PI * 440.0 * t);
        else
        {
            // Five harmonics from 196 Hz to 980 Hz, each weighted by 1 / k.
            for (int k = 1; k <= 5; ++k)
                value += std::sin(2.0 * M_PI * 196.0 * k * t) / k;
            // The envelope falls to 1 / e after 0.003 * 192000 = 576 samples, so the 400 samples
            // of the reference comparison end while the tone is still sounding.
            value *= 0.8 * std::exp(-t / 0.003);
        }
        x[static_cast<size_t>(n)] = value;
    }
    return x;
}

TEST(VudaveDuzederGeminiCores, IdleStatesHoldFromSilenceInOnePassPerSample)
{
    Channels channels;
    for (int channel = 1; channel <= 3; ++channel)
    {
        for (int n = 0; n < 2000; ++n)
            ASSERT_NEAR(channels.play(channel, 0.0), idleOutputs[channel], 1e-7) << "channel " << channel;
        // Equal totals mean one Newton pass per sample on average: the stored idle voltages
        // already solve the circuit, so the first pass has nothing left to correct.
        EXPECT_EQ(channels.counts(channel).iterations, channels.counts(channel).samples) << channel;
    }
    // The solver stores voltages by node and then lane, the idle table by lane and then node,
    // hence the swapped indices.
    for (int node = 0; node < Data::Ch3Core::numNodes; ++node)
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_NEAR(channels.ch3->nodeVoltages[node].get(lane), Data::ch3IdleStates[lane][node], 1e-7)
                << "node " << node << " lane " << lane;
    EXPECT_EQ(channels.ch3->nodeVoltages[7].get(0), 0.0) << "lane 0's linked node 7";
}

TEST(VudaveDuzederGeminiCoresReference, ChannelsAgreeWithAPlainNodalSolveOfEachNetlist)
{
    // tests/src/vudave/reference/preamp_reference.py: every node unknown, Newton to 1e-11 V (numpy).
    constexpr int samples = 400;
    for (int channel = 1; channel <= 3; ++channel)
    {
        for (const char* kind : {"sine", "pluck"})
        {
            // The script reads its arguments by position: channel, signal kind, sample count and
            // sample rate. It has to generate the same signal as testSignal, since only its output
            // comes back.
            const auto arrays = PyravinTest::runPythonScript("tests/src/vudave/reference/preamp_reference.py",
                                                             std::to_string(channel) + " " + kind + " " +
                                                                 std::to_string(samples) + " " +
                                                                 std::to_string(static_cast<int>(rate)));
            ASSERT_EQ(arrays.size(), 1u);
            ASSERT_EQ(arrays[0].size(), static_cast<size_t>(samples));
            // New solvers for every signal, so that the pluck starts from idle and not from the
            // state the sine left behind.
            Channels channels;
            const std::vector<double> x = testSignal(kind, samples);
            double largest = 0.0, swing = 0.0;
            for (int n = 0; n < samples; ++n)
            {
                const double expected = arrays[0][static_cast<size_t>(n)];
                largest =
                    std::max(largest, std::abs(channels.play(channel, x[static_cast<size_t>(n)]) - expected));
                // The swing is taken from the reference and not from the solver. Without the check
                // that it exceeds 1 V, two outputs that both stayed at idle would agree and pass.
                swing = std::max(swing, std::abs(expected - idleOutputs[channel]));
            }
            EXPECT_LE(largest, 1e-4) << "channel " << channel << " " << kind;
            EXPECT_GT(swing, 1.0) << "channel " << channel << " " << kind
                                  << ": the signal reaches the output";
        }
    }
}

TEST(VudaveDuzederGeminiCores, NaNInputHoldsTheIdleVoltagesAndPlayOnRestartsFromIdle)
{
    const std::vector<double> x = testSignal("sine", 600);
    for (int channel = 1; channel <= 3; ++channel)
    {
        Channels hit, fresh;
        // These samples move the solver away from idle, so that the held value below shows a real
        // return to the operating point.
        for (int n = 0; n < 200; ++n)
            hit.play(channel, x[static_cast<size_t>(n)]);
        // The infinity arrives directly after the NaN, so the second failure is met in the state
        // that the first one left.
        for (const double bad : {std::nan(""), static_cast<double>(INFINITY)})
        {
            const double held = hit.play(channel, bad);
            EXPECT_TRUE(std::isfinite(held)) << channel;
            EXPECT_NEAR(held, idleOutputs[channel], 1e-9) << "a failed sample holds the operating point";
        }
        // After the failure the core is where a fresh one starts (up to the lane links, which carried the
        // held idle voltages): the same input plays the same output.
        for (int n = 0; n < 400; ++n)
            ASSERT_NEAR(hit.play(channel, x[static_cast<size_t>(n)]),
                        fresh.play(channel, x[static_cast<size_t>(n)]), 1e-9)
                << "channel " << channel << " sample " << n;
    }
}

TEST(VudaveDuzederGeminiCores, EachLaneLinkDelaysBySample)
{
    // A 1 V impulse: lane k's output first leaves its idle value k samples after lane 0's.
    struct Case
    {
        int channel;
        int lastLane;
    };
    for (const Case c : {Case{2, Data::ch2LastLane}, Case{3, Data::ch3LastLane}})
    {
        Channels channels;
        // -1 marks a lane that has not moved yet. It also fails the final comparison if a lane
        // stays at idle for all eight samples.
        int firstMove[4] = {-1, -1, -1, -1};
        for (int n = 0; n < 8; ++n)
        {
            channels.play(c.channel, n == 0 ? 1.0 : 0.0);
            for (int lane = 0; lane <= c.lastLane; ++lane)
            {
                const double output =
                    c.channel == 2 ? channels.ch2->laneOutput(lane) : channels.ch3->laneOutput(lane);
                const double idle = c.channel == 2 ? Data::ch2IdleStates[lane][Data::ch2OutputNodes[lane]]
                                                   : Data::ch3IdleStates[lane][Data::ch3OutputNodes[lane]];
                // Only the first departure is recorded. Lane 2, for example, is still within 1e-7
                // of idle at n = 0 and n = 1 and leaves it at n = 2, so firstMove[2] becomes 2 and
                // later samples do not overwrite it.
                if (firstMove[lane] < 0 && std::abs(output - idle) > 1e-7)
                    firstMove[lane] = n;
            }
        }
        for (int lane = 0; lane <= c.lastLane; ++lane)
            EXPECT_EQ(firstMove[lane], lane) << "channel " << c.channel << " lane " << lane;
    }
}

TEST(VudaveDuzederGeminiCores, ComponentsAreStoredAsConductances)
{
    struct Case
    {
        double resistance;
        double stored;
    };
    for (const Case c : {Case{999000000.0, 0.0}, Case{1e8, 1e-8}, Case{1.0, 1.0}, Case{100000.0, 1e-5}})
    {
        // A copy of the stage's table with just one resistor replaced, so the other entries keep
        // known values for the checks below.
        VudaveDuzederCh3StageComponents table = Models::dualStageComponentsCh31;
        table.rgb = c.resistance;
        Channels channels;
        channels.ch3->setComponents(2, table);
        // The comparison is exact: 1e8 ohm must be stored as 1e-8 S, and 999000000 ohm as 0 and
        // not as its tiny reciprocal, which leaves the branch without current.
        EXPECT_EQ(channels.ch3->components[Data::Ch3Core::rgb].get(2), c.stored) << c.resistance;
        // Supply voltages and capacitances are stored as given; the reciprocal applies to the
        // resistor.
        EXPECT_EQ(channels.ch3->components[Data::Ch3Core::vba].get(2), 408.0);
        EXPECT_EQ(channels.ch3->components[Data::Ch3Core::cca].get(2), 1e-9);
        // Lane 1 keeps its own 1 Mohm, stored as 1e-6 S, because setComponents was given lane 2.
        EXPECT_EQ(channels.ch3->components[Data::Ch3Core::rgb].get(1), 1e-6) << "other lanes unchanged";
    }
}

TEST(VudaveDuzederGeminiCores, LowestGainResistorsStaySolvableAndARateChangeKeepsTheState)
{
    // "Ch2 Gain" at 0 (untapered: 1 ohm) and "Ch3 Gain" at its lowest taper (0.005: 5 kohm) as lane 0's
    // grid resistor, written between samples, then a rate change between samples.
    struct Case
    {
        int channel;
        double gridResistance;
    };
    const std::vector<double> x = testSignal("sine", 800);
    for (const Case c : {Case{2, 1.0}, Case{3, 5000.0}})
    {
        Channels channels;
        for (int n = 0; n < 400; ++n)
            channels.play(c.channel, x[static_cast<size_t>(n)]);
        // These are references into the running core, so the writes below change the live solver
        // without configuring it again.
        auto& gridConductance = c.channel == 2 ? channels.ch2->components[Data::Ch2Core::rgb]
                                               : channels.ch3->components[Data::Ch3Core::rgb];
        const auto* nodeVoltages = c.channel == 2 ? channels.ch2->nodeVoltages : channels.ch3->nodeVoltages;
        float& sampleRate = c.channel == 2 ? channels.ch2->sampleRate : channels.ch3->sampleRate;
        const double before = nodeVoltages[0].get(0);
        // The entry holds a conductance, so the resistance is converted first: 1 ohm becomes 1 S
        // and 5000 ohm becomes 2e-4 S. Writing the resistance itself would make the 5 kohm case a
        // near short of 5000 S.
        gridConductance.set(0, Data::Ch3Core::conductance(c.gridResistance));
        sampleRate = 96000.0f;
        // Neither write may disturb the node voltages, otherwise turning a knob or changing the
        // rate would make the output jump.
        EXPECT_EQ(nodeVoltages[0].get(0), before);

        // Reading the counts here leaves the first 400 samples out of the average, which then
        // covers just the samples after the change. The limit of 10 allows fewer than 4000 passes
        // over those 400 samples.
        const NewtonIterationCounts start = channels.counts(c.channel);
        for (int n = 400; n < 800; ++n)
            ASSERT_TRUE(std::isfinite(channels.play(c.channel, x[static_cast<size_t>(n)])));
        const NewtonIterationCounts end = channels.counts(c.channel);
        EXPECT_LT(static_cast<double>(end.iterations - start.iterations) /
                      static_cast<double>(end.samples - start.samples),
                  10.0)
            << "channel " << c.channel << ": no sample runs out of attempts";
    }
}

/** The four-lane plate model behind an interface of its own: a solver cannot read its curves and calls it. */
struct ForwardingPlateModel : VectorizedTriodePlateCurrentModel<double, InstructionSet::SSE2Pair>
{
    // The forwarder evaluates the very same model, so a difference in the results can come only
    // from the way the solver reaches it.
    const VectorizedTriodePlateCurrentModel<double, InstructionSet::SSE2Pair>& model =
        Models::quadVectorizedPyravinTriodePlateCurrentModel;

    const void* getParameters(int lane) const noexcept override { return model.getParameters(lane); }
    void calculatePlateCurrentAndDerivatives(const Packed& vg, const Packed& vk, const Packed& vp,
                                             Packed& current, Packed& byVg, Packed& byVk,
                                             Packed& byVp) const noexcept override
    {
        model.calculatePlateCurrentAndDerivatives(vg, vk, vp, current, byVg, byVk, byVp);
    }
};

TEST(VudaveDuzederGeminiCores, ModelInterfacesAndInlineCurvesSolveAlike)
{
    // The same channel 3 through the models' interfaces (the portable solve) and as the amplifier builds it
    // (inline curves, 256 bits wide where the processor has AVX2).
    static const ForwardingPlateModel forwarding;
    // The grid model is passed directly and the plate model through the forwarder. The struct
    // stores their addresses, so both must outlive it; forwarding is static for that reason too.
    const VectorizedTriodeModel<double, InstructionSet::SSE2Pair> opaque = {
        &Models::quadVectorizedQuadraticToLinearTriodeGridCurrentModel, &forwarding, {}};
    auto portable = std::make_unique<Data::Ch3Core>(opaque, opaque, rate);
    Data::configure(*portable);
    Channels channels;
    const std::vector<double> x = testSignal("pluck", 600);
    for (int n = 0; n < 600; ++n)
    {
        // process and then cascadeLanes, the same order as in Channels::play, so that both sides
        // are read at the same point of the sample.
        portable->process(x[static_cast<size_t>(n)]);
        ASSERT_NEAR(cascadeLanes(*portable, Data::ch3LastLane), channels.play(3, x[static_cast<size_t>(n)]),
                    1e-6)
            << n;
    }
}

/** The one-circuit plate law behind an interface of its own, so channel 1's core calls it. */
struct ForwardingScalarPlateModel : TriodePlateCurrentModel
{
    const TriodePlateCurrentModel& model = Models::pyravinTriodePlateCurrentModel;

    const void* getParameters() const noexcept override { return model.getParameters(); }
    double calculatePlateCurrent(double vg, double vk, double vp) const noexcept override
    {
        return model.calculatePlateCurrent(vg, vk, vp);
    }
    double calculatePlateCurrent1stDerivativeByVp(double vg, double vk, double vp) const noexcept override
    {
        return model.calculatePlateCurrent1stDerivativeByVp(vg, vk, vp);
    }
    double calculatePlateCurrent1stDerivativeByVg(double vg, double vk, double vp) const noexcept override
    {
        return model.calculatePlateCurrent1stDerivativeByVg(vg, vk, vp);
    }
    double calculatePlateCurrent1stDerivativeByVk(double vg, double vk, double vp) const noexcept override
    {
        return model.calculatePlateCurrent1stDerivativeByVk(vg, vk, vp);
    }
    // Current and derivatives are written straight into the caller's variables, with no arithmetic
    // of its own. The bit-for-bit comparison in the next test depends on that.
    void calculatePlateCurrentAndDerivatives(double vg, double vk, double vp, double& current, double& byVg,
                                             double& byVk, double& byVp) const noexcept override
    {
        model.calculatePlateCurrentAndDerivatives(vg, vk, vp, current, byVg, byVk, byVp);
    }
};

TEST(VudaveDuzederGeminiCores, ChannelOneInlineCurvesSolveAsTheModelInterfaces)
{
    // Driven from cutoff into grid current (the test signals at 1x and 20x), with a NaN sample between:
    // the plain inline solve gives the interfaces' results bit for bit, the core as built (with fused
    // multiply-add where the processor has it) the same up to rounding.
    static const ForwardingScalarPlateModel forwarding;
    const CompositeTriodeModel opaque = {Models::quadraticToLinearTriodeGridCurrentModel, forwarding,
                                         Models::components};
    // Three solvers run side by side: portable goes through the interfaces, plain is solved by a
    // direct call to the inline solver, and channels runs the core as built. They are not reset
    // between signals, so each signal starts from the state the previous one left in all three.
    Data::Ch1Core portable(opaque, opaque, opaque, rate);
    Data::Ch1Core plain(Models::hdModel, Models::hdModel, Models::hdModel, rate);
    Data::configure(portable);
    Data::configure(plain);
    Channels channels;
    for (const char* kind : {"sine", "pluck"})
        for (const double level : {1.0, 20.0, std::nan("")})
        {
            const std::vector<double> x = testSignal(kind, 300);
            for (int n = 0; n < 300; ++n)
            {
                // The NaN level stands for silence with a single NaN at sample 10, which leaves
                // 289 silent samples to show the recovery. The other levels scale the signal, so
                // the 0.5 V sine reaches 10 V at 20x.
                const double in =
                    std::isnan(level) ? (n == 10 ? level : 0.0) : level * x[static_cast<size_t>(n)];
                const double expected = portable.process(in);
                ASSERT_NEAR(channels.play(1, in), expected, 1e-9) << kind << " " << level << " " << n;
                // The inline solver is called directly and not through process, so the input has
                // to be stored in the core by hand.
                plain.input = in;
                if (!GeminiNetlistSolvers::solveScalarInline<Data::Ch1Core>(plain))
                {
                    // A false return means the solve failed. The core's state and node voltages
                    // are then put back to idle here, to match what process leaves behind in
                    // portable on the same sample.
                    plain.resetToIdleState();
                    for (int node = 0; node < Data::Ch1Core::numNodes; ++node)
                        plain.nodeVoltages[node] = plain.idleState[node];
                }
                // Every node is compared without a tolerance, so a difference in one internal node
                // shows up even if the output hides it.
                for (int node = 0; node < Data::Ch1Core::numNodes; ++node)
                    ASSERT_EQ(plain.nodeVoltages[node], portable.nodeVoltages[node]) << n << " node " << node;
            }
        }
    // Equal totals show that both solves also needed the same number of Newton passes.
    EXPECT_EQ(plain.getNewtonIterationCounts().iterations, portable.getNewtonIterationCounts().iterations);
}

TEST(VudaveDuzederGeminiCores, ACapacitorSwitchedOutCarriesNoCurrent)
{
    // "Ch2 Mode" off: lane 0's entry 24 (triode B's cathode capacitor, the last companion) drops to 0 F.
    Channels channels;
    // The capacitor is fitted explicitly, so the test does not depend on the value that configure
    // gives it.
    channels.ch2->components[Data::Ch2Core::ckb].set(0, 2.2e-6);
    const std::vector<double> x = testSignal("sine", 400);
    for (int n = 0; n < 200; ++n)
        channels.play(2, x[static_cast<size_t>(n)]);
    // The current must be nonzero while the capacitor is fitted, otherwise the zero checks below
    // would prove nothing.
    EXPECT_NE(channels.ch2->capacitorCurrents[11].get(0), 0.0);
    channels.ch2->components[Data::Ch2Core::ckb].set(0, 0.0);
    for (int n = 200; n < 400; ++n)
    {
        channels.play(2, x[static_cast<size_t>(n)]);
        // The current has to be exactly zero from the first sample after the change. A remainder
        // of the old companion current would keep feeding the node.
        ASSERT_EQ(channels.ch2->capacitorCurrents[11].get(0), 0.0) << n;
    }
    // Its foot, node 9, then sits at ground through 22 kohm.
    EXPECT_NEAR(channels.ch2->nodeVoltages[9].get(0), 0.0, 1e-12);
}

} // namespace
} // namespace Pyravin
