#include "devices/diodes/SymmetricDiodeFeedbackCurve.h"
#include "models/maxonapex/MaxonApexData.h"
#include "pyravin_core/platform/ProcessorFeatures.h"

#include "FormNotes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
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

const ShockleyDiodeCurrentModelParameters pedalDiodes = MaxonApexData::clippingDiodes;
const ShockleyDiodeCurrentModelParameters boostDiodes{2.228224e-8, 17.691988579516337, 1.92e-7};

/** The exact current for a voltage: the equation the curve inverts, evaluated forwards. */
double currentFor(const ShockleyDiodeCurrentModelParameters& p, double conductance, double v)
{
    return (conductance + 2.0 * p.parallelConductance) * v +
           2.0 * p.saturationCurrent * std::sinh(p.thermalFactor * v);
}

// Every conductance the clipping stages can take (gain resistor in parallel with 2 fs C2, from 44.1 kHz to
// 192 kHz, at either end of their gain ranges): voltages across the whole table, their currents computed
// forwards, and the interpolated voltage for each current against the voltage it came from.
TEST(SymmetricDiodeFeedbackCurve, InterpolationStaysWithinAFewPicovoltsOfTheCurve)
{
    struct Case
    {
        const char* name;
        ShockleyDiodeCurrentModelParameters diodes;
        double gainResistor, rate;
    };
    for (const Case& c : {Case{"pedal, least gain, 192 kHz", pedalDiodes, 58000, 192000},
                          Case{"pedal, most gain, 192 kHz", pedalDiodes, 1058000, 192000},
                          Case{"pedal, least gain, 44.1 kHz", pedalDiodes, 58000, 44100},
                          Case{"pedal, most gain, 44.1 kHz", pedalDiodes, 1058000, 44100},
                          Case{"boost, least gain, 176.4 kHz", boostDiodes, 51000, 176400},
                          Case{"boost, most gain, 48 kHz", boostDiodes, 551000, 48000}})
    {
        SCOPED_TRACE(c.name);
        const double conductance =
            1.0 / c.gainResistor + 2.0 * c.rate * MaxonApexData::clippingStage.capacitor2;
        const auto curve = std::make_unique<SymmetricDiodeFeedbackCurve>();
        curve->build(c.diodes, conductance);
        double largest = 0.0;
        int checkedOut = 0;
        for (double v = 0.0;; v += 3.7e-6)
        {
            const double b = currentFor(c.diodes, conductance, v);
            if (!curve->covers(b))
                break;
            const double interpolated = curve->interpolate(b);
            largest = std::max(largest, std::abs(interpolated - v));
            checkedOut += curve->checkSolution(b, interpolated) ? 0 : 1;
        }
        EXPECT_LT(largest, 1e-11);
        EXPECT_EQ(checkedOut, 0);
        ::testing::Test::RecordProperty(std::string("max_error ") + c.name, shortText(largest));
    }
}

TEST(SymmetricDiodeFeedbackCurve, OddExactAtZeroAndBoundedByItsTable)
{
    SymmetricDiodeFeedbackCurve curve;
    const double conductance = 1.0 / 58000 + 2.0 * 192000 * 5.1e-11;
    curve.build(pedalDiodes, conductance);

    EXPECT_EQ(curve.interpolate(0.0), 0.0);
    for (const double b : {1e-12, 3e-8, 1e-5, 2e-3, 0.2})
        EXPECT_EQ(curve.interpolate(-b), -curve.interpolate(b)) << b;

    // Up to the highest current the table holds, with the diodes a little over 1 V; beyond it, and for a
    // non-finite current, the caller solves by iteration.
    EXPECT_TRUE(curve.covers(0.2499));
    EXPECT_GT(curve.interpolate(0.2499), 1.0);
    for (const double b : {0.25, -0.25, 1e3, std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FALSE(curve.covers(b)) << b;
    double untouched = 7.0;
    EXPECT_FALSE(curve.solve(0.3, untouched));
    EXPECT_EQ(untouched, 7.0);
}

TEST(SymmetricDiodeFeedbackCurve, CheckRejectsAVoltageOffTheCurve)
{
    SymmetricDiodeFeedbackCurve curve;
    const double conductance = 1.0 / 211846.0 + 2.0 * 176400 * 5.1e-11;
    curve.build(pedalDiodes, conductance);

    // Pairs along the curve pass, in either sign; one voltage moved by 1e-8 V fails, wherever it sits among
    // the pairs the check runs two or eight at a time (and in the tail after them), and so does a non-finite
    // voltage. Both forms of the check and the one the processor takes agree; the eight-pair form only where
    // the processor has AVX-512.
    std::vector<double> currents, voltages;
    for (const double v : {0.0, 0.001, -0.05, 0.3, -0.45, 0.55, 0.62, -0.7, 0.9, 0.12, -0.2, 0.25, -0.33, 0.4,
                           0.48, -0.51, 0.58, -0.66, 0.75})
    {
        currents.push_back(currentFor(pedalDiodes, conductance, v));
        voltages.push_back(v);
    }
    using Check = bool (SymmetricDiodeFeedbackCurve::*)(const double*, const double*, int) const noexcept;
    std::vector<Check> checks = {&SymmetricDiodeFeedbackCurve::checkSolutions,
                                 &SymmetricDiodeFeedbackCurve::checkSolutionsBaseline};
    if (ProcessorFeatures::hasAvx512VL())
        checks.push_back(&SymmetricDiodeFeedbackCurve::checkSolutionsWide);
    else
        FormNotes::noteAvx512FormNotRun("the eight-pair (AVX-512) check");
    for (const Check check : checks)
        for (const int count : {9, 16, static_cast<int>(voltages.size())})
        {
            EXPECT_TRUE((curve.*check)(currents.data(), voltages.data(), count));
            for (int wrong = 0; wrong < count; ++wrong)
            {
                for (const double off : {1e-8, std::numeric_limits<double>::quiet_NaN()})
                {
                    std::vector<double> moved = voltages;
                    moved[static_cast<size_t>(wrong)] += off;
                    EXPECT_FALSE((curve.*check)(currents.data(), moved.data(), count)) << wrong;
                    EXPECT_FALSE(curve.checkSolution(currents[static_cast<size_t>(wrong)],
                                                     moved[static_cast<size_t>(wrong)]));
                    // A pair past count is not read.
                    if (count < static_cast<int>(voltages.size()))
                    {
                        EXPECT_TRUE((curve.*check)(currents.data(), moved.data(), wrong)) << wrong;
                    }
                }
            }
        }

    // solve() gives the checked curve.
    double v = 0.0;
    ASSERT_TRUE(curve.solve(currents[5], v));
    EXPECT_NEAR(v, voltages[5], 1e-11);
}

} // namespace
} // namespace Pyravin
