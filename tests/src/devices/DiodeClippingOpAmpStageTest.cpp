#include "devices/stages/DiodeClippingOpAmpStage.h"
#include "devices/diodes/ShockleyAntiparallelDiodesCurrentModel.h"
#include "models/maxonapex/MaxonApexData.h"
#include "models/maxonapex/MaxonApexInputBuffer.h"
#include "render/PluckedStringGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace Pyravin
{
namespace
{

std::string shortText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

class DiodeClippingOpAmpStageTest : public ::testing::Test
{
protected:
    ShockleyAntiparallelDiodesCurrentModel diodes{{2.228224e-8, 17.691988579516337, 1.92e-7}};
    DiodeClippingOpAmpStage stage{diodes, 51000, 4700, 4.7e-8, 5.1e-11, 176400};
};

TEST_F(DiodeClippingOpAmpStageTest, NonFiniteInputGivesIdleOutputAndRestartsFromRest)
{
    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()})
    {
        for (const double x : {0.3, 0.5, -0.2})
            stage.process(x);
        EXPECT_EQ(stage.process(bad), 0.0);
        DiodeClippingOpAmpStage fresh(diodes, 51000, 4700, 4.7e-8, 5.1e-11, 176400);
        EXPECT_EQ(stage.process(0.1), fresh.process(0.1));
        stage.resetMemory();
    }
}

TEST_F(DiodeClippingOpAmpStageTest, SilenceFromRestStaysExactlyZero)
{
    for (int n = 0; n < 1000; ++n)
        ASSERT_EQ(stage.process(0.0), 0.0);
}

TEST_F(DiodeClippingOpAmpStageTest, GainChangeKeepsTheCapacitorStates)
{
    for (int n = 0; n < 200; ++n)
        stage.process(0.2 * std::sin(0.01 * n));
    DiodeClippingOpAmpStage twin = stage;
    twin.setGainResistor(51000); // same value: nothing changes
    EXPECT_EQ(twin.process(0.05), stage.process(0.05));

    DiodeClippingOpAmpStage fresh(diodes, 200000, 4700, 4.7e-8, 5.1e-11, 176400);
    stage.setGainResistor(200000);
    const double changed = stage.process(0.1);
    EXPECT_NE(changed, fresh.process(0.1)); // the histories carried over
    EXPECT_TRUE(std::isfinite(changed));

    stage.resetMemory();
    DiodeClippingOpAmpStage freshAgain(diodes, 200000, 4700, 4.7e-8, 5.1e-11, 176400);
    EXPECT_EQ(stage.process(0.1), freshAgain.process(0.1));
}

/** The same pair behind the interface, so that the stage cannot recognise its type. */
class WrappedDiodes : public AntiparallelDiodesCurrentModel
{
public:
    explicit WrappedDiodes(const AntiparallelDiodesCurrentModel& wrapped) : inner(wrapped) {}
    const ShockleyDiodeCurrentModelParameters* getParameters() const noexcept override
    {
        return inner.getParameters();
    }
    void calculateSymmetricCurrentAndDerivatives(double vi, double vo, double& i, double& byVi,
                                                 double& byVo) const noexcept override
    {
        inner.calculateSymmetricCurrentAndDerivatives(vi, vo, i, byVi, byVo);
    }
    void calculateAsymmetricCurrentAndDerivatives(double vi, double vo, double& i, double& byVi,
                                                  double& byVo) const noexcept override
    {
        inner.calculateAsymmetricCurrentAndDerivatives(vi, vo, i, byVi, byVo);
    }

private:
    const AntiparallelDiodesCurrentModel& inner;
};

TEST_F(DiodeClippingOpAmpStageTest, InlinePairGivesTheInterfaceResultsBitForBit)
{
    // The framework's Shockley pair is evaluated inline; any other model through its interface, by Newton's
    // method, which the inline pair gives bit for bit when it is asked to solve that way too. Its tabulated
    // solve stays within the Newton solve's precision.
    WrappedDiodes wrapped(diodes);
    DiodeClippingOpAmpStage throughInterface(wrapped, 51000, 4700, 4.7e-8, 5.1e-11, 176400);
    DiodeClippingOpAmpStage tabulated = stage;
    stage.setSolveMethod(DiodeClippingOpAmpStage::SolveMethod::newton);
    int differing = 0;
    double largest = 0.0;
    for (int n = 0; n < 4000; ++n)
    {
        const double x = n == 3000 ? 20.0 : 2.0 * std::sin(0.01 * n) * std::sin(0.0003 * n);
        const double expected = throughInterface.process(x);
        differing += stage.process(x) == expected ? 0 : 1;
        largest = std::max(largest, std::abs(tabulated.process(x) - expected));
    }
    EXPECT_EQ(differing, 0);
    EXPECT_LT(largest, 1e-9);
}

TEST_F(DiodeClippingOpAmpStageTest, BlocksGiveTheSampleBySampleResultsBitForBit)
{
    // Blocks of every length around the stage's checked chunks, with a step beyond the tabulated curve and a
    // non-finite sample inside them.
    std::vector<double> input(700);
    for (size_t n = 0; n < input.size(); ++n)
        input[n] = 1.5 * std::sin(0.02 * static_cast<double>(n));
    input[250] = 30.0;
    input[400] = std::numeric_limits<double>::quiet_NaN();
    // The check in the next chunk's loop (process) or after each chunk's loop: the same bits.
    DiodeClippingOpAmpStage blocks = stage, checkedAfter = stage;
    std::vector<double> expected(input.size()), actual(input.size()), actualCheckedAfter(input.size());
    for (size_t n = 0; n < input.size(); ++n)
        expected[n] = stage.process(input[n]);
    for (size_t first = 0, length = 1; first < input.size(); first += length, length = length % 70 + 1)
    {
        const int count = static_cast<int>(std::min(length, input.size() - first));
        blocks.process(input.data() + first, actual.data() + first, count);
        const double* in = input.data() + first;
        checkedAfter.processFrom<false>([in](int i) { return in[i]; }, actualCheckedAfter.data() + first,
                                        count);
    }
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(actualCheckedAfter, expected);
}

// A pair far sharper than a real diode (k = 100 /V) beside almost no linear conductance is beyond what the
// tabulated curve interpolates to its usual accuracy (it is off by over 1e-7 V there); the check catches
// those chunks and solves them again by Newton's method, so the outputs stay within the check's tolerance.
TEST(DiodeClippingOpAmpStageCheck, AChunkThatFailsItsCheckIsSolvedAgainByNewtonsMethod)
{
    const ShockleyDiodeCurrentModelParameters sharp{4e-9, 100.0, 0.0};
    const double gainResistor = 1e6, feedbackCapacitor = 1e-13, rate = 192000;
    const double conductance = 1.0 / gainResistor + 2.0 * rate * feedbackCapacitor;

    SymmetricDiodeFeedbackCurve curve;
    curve.build(sharp, conductance);
    double tableError = 0.0;
    for (double v = 0.0;; v += 1e-6)
    {
        const double b = conductance * v + 2.0 * sharp.saturationCurrent * std::sinh(sharp.thermalFactor * v);
        if (!curve.covers(b))
            break;
        tableError = std::max(tableError, std::abs(curve.interpolate(b) - v));
    }
    EXPECT_GT(tableError, 1e-7);

    ShockleyAntiparallelDiodesCurrentModel diodes(sharp);
    DiodeClippingOpAmpStage newton(diodes, gainResistor, 4700, 4.7e-8, feedbackCapacitor, rate);
    newton.setSolveMethod(DiodeClippingOpAmpStage::SolveMethod::newton);
    std::vector<double> input(4096), reference(input.size());
    for (size_t n = 0; n < input.size(); ++n)
        input[n] = 0.02 * std::sin(2.0 * M_PI * 330.0 * static_cast<double>(n) / rate);
    newton.process(input.data(), reference.data(), static_cast<int>(input.size()));

    // The check inside the next chunk's loop and after each chunk's own loop; blocks of several chunks.
    const auto source = [&input](int block) { return [&input, block](int i) { return input[block + i]; }; };
    for (const bool checkInLoop : {true, false})
    {
        DiodeClippingOpAmpStage tabulated(diodes, gainResistor, 4700, 4.7e-8, feedbackCapacitor, rate);
        std::vector<double> fast(input.size());
        constexpr int block = 256;
        for (int first = 0; first < static_cast<int>(input.size()); first += block)
        {
            if (checkInLoop)
                tabulated.processFrom<true>(source(first), fast.data() + first, block);
            else
                tabulated.processFrom<false>(source(first), fast.data() + first, block);
        }
        double largest = 0.0;
        for (size_t n = 0; n < input.size(); ++n)
            largest = std::max(largest, std::abs(fast[n] - reference[n]));
        EXPECT_LT(largest, 1e-8) << checkInLoop; // the check passes values within 2e-9 V of a Newton step
    }
}

/** The pedal's circuit at 192 kHz: its input buffer ahead of the stage, as the pedal runs them. */
std::vector<double> bufferedAt192k(const std::vector<float>& signal)
{
    MaxonApexInputBuffer buffer(192000.0f);
    std::vector<double> buffered(signal.size());
    for (size_t n = 0; n < signal.size(); ++n)
        buffered[n] = buffer.process(static_cast<double>(signal[n]));
    return buffered;
}

// The tabulated solve against Newton's method on the same circuit in one run: the plucked phrase, a loud
// chord and the published stage vectors, at the least and the most Overdrive. Both are the circuit's
// solution to about 1e-11 V (the Newton iterate's own distance from it); 1e-9 V leaves room for rounding.
TEST(DiodeClippingOpAmpStageAccuracy, TabulatedSolveMatchesNewtonsMethod)
{
    using Generator = Render::PluckedStringGenerator;
    const std::vector<double> phrase =
        bufferedAt192k(Generator::render(Generator::getTestPhrase(), 2.0, 192000, 1.0));
    std::vector<Generator::Note> strings;
    for (const double hz : {82.407, 123.471, 164.814, 207.652, 246.942, 329.628})
        strings.push_back({0.0, hz, 1.0, 3.0});
    const std::vector<double> chord = bufferedAt192k(Generator::render(strings, 0.5, 192000, 2.0));
    const std::vector<double> published = {0.1, 0.2, 0.3, 0.5, 0.5, 0.5, -0.5, 0.0};
    const std::vector<double> publishedOutputs = {0.43460778476377593, 0.6199742554427148, 0.733856755755756,
                                                  0.9732696858339146,  0.9668294642894912, 0.9701307621362518,
                                                  -0.9713352484198762, -0.3692131208420564};

    ShockleyAntiparallelDiodesCurrentModel pedalDiodes(MaxonApexData::clippingDiodes);
    ShockleyAntiparallelDiodesCurrentModel publishedDiodes({2.228224e-8, 17.691988579516337, 1.92e-7});
    struct Case
    {
        const char* name;
        const std::vector<double>* input;
        AntiparallelDiodesCurrentModel* diodes;
        double gainResistor, rate;
    };
    for (const Case& c : {Case{"phrase, Overdrive 0", &phrase, &pedalDiodes, 58000, 192000},
                          Case{"phrase, Overdrive 1", &phrase, &pedalDiodes, 1058000, 192000},
                          Case{"chord, Overdrive 0", &chord, &pedalDiodes, 58000, 192000},
                          Case{"chord, Overdrive 1", &chord, &pedalDiodes, 1058000, 192000},
                          Case{"published vectors", &published, &publishedDiodes, 51000, 176400}})
    {
        SCOPED_TRACE(c.name);
        const auto& stage = MaxonApexData::clippingStage;
        DiodeClippingOpAmpStage tabulated(*c.diodes, c.gainResistor, stage.resistor, stage.capacitor1,
                                          stage.capacitor2, c.rate);
        DiodeClippingOpAmpStage newton = tabulated;
        newton.setSolveMethod(DiodeClippingOpAmpStage::SolveMethod::newton);
        const int count = static_cast<int>(c.input->size());
        std::vector<double> fast(c.input->size()), reference(c.input->size());
        tabulated.process(c.input->data(), fast.data(), count);
        newton.process(c.input->data(), reference.data(), count);
        double largest = 0.0, peak = 0.0;
        for (size_t n = 0; n < fast.size(); ++n)
        {
            largest = std::max(largest, std::abs(fast[n] - reference[n]));
            peak = std::max(peak, std::abs(reference[n]));
        }
        EXPECT_LT(largest, 1e-9);
        EXPECT_GT(peak, 0.3);
        if (c.input == &published)
        {
            for (size_t n = 0; n < fast.size(); ++n)
                EXPECT_NEAR(fast[n], publishedOutputs[n], 1e-9) << n;
        }
        ::testing::Test::RecordProperty(std::string("max_difference ") + c.name, shortText(largest));
    }
}

// A large step from rest walks Newton's method along the diode exponential, about 1/k
// volts per iteration, which 100 iterations cannot cover; the bracketed fallback must
// still land on the clipped output, a diode drop away from the input.
TEST_F(DiodeClippingOpAmpStageTest, LargeStepFromRestStillSettlesOnTheClippedOutput)
{
    for (const double step : {10.0, -10.0, 40.0})
    {
        stage.resetMemory();
        const double y = stage.process(step);
        SCOPED_TRACE(step);
        EXPECT_LT(std::abs(y - step), 1.0);
        EXPECT_GT(std::abs(y), std::abs(step));
        EXPECT_NEAR(stage.process(step), y, 0.05); // and continues smoothly
    }
}

} // namespace
} // namespace Pyravin
