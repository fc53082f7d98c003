/*
 * Checks scalar triode plate and grid current models against numeric derivatives, at their limits
 * and in a direct solve of the grid node. Records shared at the top feed several tests, while the
 * quadratic-to-linear boundary and solve tests pass round numbers whose results can be worked out
 * by hand. Two helpers take a model through its base class and compare three routes to one
 * quantity: the single operations, the combined operation and a central difference of the current.
 * The other tests pin down zero, negative and overflowing cases, including where single and
 * combined operations give different answers.
 */
#include "devices/triodes/CohenTriodeGridCurrentModel.h"
#include "devices/triodes/CohenTriodePlateCurrentModel.h"
#include "devices/triodes/KorenTriodePlateCurrentModel.h"
#include "devices/triodes/PyravinTriodePlateCurrentModel.h"
#include "devices/triodes/QuadraticToLinearTriodeGridCurrentModel.h"
#include "devices/triodes/ZoelzerTriodeGridCurrentModel.h"

#include "DeviceTestHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace Pyravin
{
namespace
{

// These records are filled by position, so reordering the fields of a parameter struct changes the
// models silently as long as the types still fit.
const KorenTriodePlateCurrentModelParameters koren{94.08, 1.4, 1770, 630, 216, 0.424};
const CohenTriodePlateCurrentModelParameters cohenPlate{100, 1.277, 1335, 578.2, 50, 0.378, 18.8};
const PyravinTriodePlateCurrentModelParameters framework{89.5544, 4.171717e-8, 4.2, 1.09433e-6, 50.5, 0.16};
const CohenTriodeGridCurrentModelParameters cohenGrid{17.32, 21238.8, 163757, 1.444, -0.2227};
const ZoelzerTriodeGridCurrentModelParameters zoelzer{1.156, 3.263e-4, 11.99, 0};
const QuadraticToLinearTriodeGridCurrentModelParameters quadratic{2.152147111422227e-4, 0, 0, 5};

using Voltages = std::array<double, 3>; // Vg, Vk, Vp

// Derivatives of the single and combined operations agree with central differences
// of the current, and the combined current with the single one.
void checkPlateModel(const TriodePlateCurrentModel& model, const Voltages& v)
{
    // Copies the operating point and replaces one terminal voltage, which turns the current into a
    // function of a single variable for the central difference.
    const auto currentAt = [&](int which, double value)
    {
        Voltages w = v;
        w[which] = value;
        return model.calculatePlateCurrent(w[0], w[1], w[2]);
    };
    double i, dg, dk, dp;
    model.calculatePlateCurrentAndDerivatives(v[0], v[1], v[2], i, dg, dk, dp);
    const double singles[3] = {model.calculatePlateCurrent1stDerivativeByVg(v[0], v[1], v[2]),
                               model.calculatePlateCurrent1stDerivativeByVk(v[0], v[1], v[2]),
                               model.calculatePlateCurrent1stDerivativeByVp(v[0], v[1], v[2])};
    const double combined[3] = {dg, dk, dp};
    expectRelativelyNear(i, model.calculatePlateCurrent(v[0], v[1], v[2]), 1e-12, "current");
    for (int k = 0; k < 3; ++k)
    {
        const double numeric = centralDifference([&](double x) { return currentAt(k, x); }, v[k]);
        // The relative part covers the error of the numeric derivative and the 1e-12 keeps the
        // bound above zero where the derivative vanishes. A derivative of 1e-3 may be off by about
        // 1e-9.
        EXPECT_NEAR(singles[k], numeric, 1e-6 * std::abs(numeric) + 1e-12) << "single derivative " << k;
        // This bound has no absolute part: where the single derivative is exactly zero, the
        // combined one has to be exactly zero too.
        EXPECT_NEAR(combined[k], singles[k], 1e-12 * std::abs(singles[k])) << "combined derivative " << k;
    }
}

// Same three-way comparison as for the plate models. The plate voltage is varied as well, although
// the quadratic-to-linear current does not depend on it; there both the numeric and the computed
// derivative have to come out as zero.
void checkGridModel(const TriodeGridCurrentModel& model, const Voltages& v)
{
    const auto currentAt = [&](int which, double value)
    {
        Voltages w = v;
        w[which] = value;
        return model.calculateGridCurrent(w[0], w[1], w[2]);
    };
    double i, dg, dk, dp;
    model.calculateGridCurrentAndDerivatives(v[0], v[1], v[2], i, dg, dk, dp);
    const double singles[3] = {model.calculateGridCurrent1stDerivativeByVg(v[0], v[1], v[2]),
                               model.calculateGridCurrent1stDerivativeByVk(v[0], v[1], v[2]),
                               model.calculateGridCurrent1stDerivativeByVp(v[0], v[1], v[2])};
    const double combined[3] = {dg, dk, dp};
    expectRelativelyNear(i, model.calculateGridCurrent(v[0], v[1], v[2]), 1e-12, "current");
    for (int k = 0; k < 3; ++k)
    {
        const double numeric = centralDifference([&](double x) { return currentAt(k, x); }, v[k]);
        EXPECT_NEAR(singles[k], numeric, 1e-6 * std::abs(numeric) + 1e-12) << "single derivative " << k;
        EXPECT_NEAR(combined[k], singles[k], 1e-12 * std::abs(singles[k])) << "combined derivative " << k;
    }
}

TEST(TriodeCurrentModels, DerivativesMatchCentralDifferencesAcrossOperatingPoints)
{
    // Points are {Vg, Vk, Vp}. Cathodes away from 0 V matter because a model that ignored Vk in
    // one of its differences would still pass at Vk = 0.
    const std::vector<Voltages> platePoints = {{-1, 0, 200}, {-3, 1.5, 120}, {0.5, 0, 40}, {-0.2, 0.8, 300}};
    // The grid-to-cathode voltages are 0.5, 1.5, 0.1 and 6 V. With the shared quadratic record,
    // whose knee is at 5 V, the last point tests the linear part and the others the quadratic one.
    const std::vector<Voltages> gridPoints = {{0.5, 0, 150}, {2, 0.5, 80}, {0.1, 0, 250}, {7, 1, 100}};

    const KorenTriodePlateCurrentModel korenModel(koren);
    const CohenTriodePlateCurrentModel cohenPlateModel(cohenPlate);
    const PyravinTriodePlateCurrentModel frameworkModel(framework);
    for (const TriodePlateCurrentModel* model : std::initializer_list<const TriodePlateCurrentModel*>{
             &korenModel, &cohenPlateModel, &frameworkModel})
        for (const Voltages& v : platePoints)
            checkPlateModel(*model, v);

    const CohenTriodeGridCurrentModel cohenGridModel(cohenGrid);
    const ZoelzerTriodeGridCurrentModel zoelzerModel(zoelzer);
    const QuadraticToLinearTriodeGridCurrentModel quadraticModel(quadratic);
    for (const TriodeGridCurrentModel* model : std::initializer_list<const TriodeGridCurrentModel*>{
             &cohenGridModel, &zoelzerModel, &quadraticModel})
        for (const Voltages& v : gridPoints)
            checkGridModel(*model, v);
}

TEST(TriodeCurrentModels, KorenAndCohenPlateAreExactlyZeroWithoutPlateVoltage)
{
    const KorenTriodePlateCurrentModel korenModel(koren);
    const CohenTriodePlateCurrentModel cohenModel(cohenPlate);
    for (const TriodePlateCurrentModel* model :
         std::initializer_list<const TriodePlateCurrentModel*>{&korenModel, &cohenModel})
        for (const double vp : {0.0, -5.0})
        {
            // Starting from 1 shows that the model writes zeros itself; outputs left untouched
            // would fail the checks below.
            double i = 1, dg = 1, dk = 1, dp = 1;
            model->calculatePlateCurrentAndDerivatives(-1, 0, vp, i, dg, dk, dp);
            EXPECT_EQ(i, 0.0);
            EXPECT_EQ(dg, 0.0);
            EXPECT_EQ(dk, 0.0);
            EXPECT_EQ(dp, 0.0);
            EXPECT_EQ(model->calculatePlateCurrent1stDerivativeByVp(-1, 0, vp), 0.0);
            EXPECT_EQ(model->calculatePlateCurrent1stDerivativeByVk(-1, 0, vp), 0.0);
        }
}

TEST(TriodeCurrentModels, KorenCombinedOperationStaysFiniteWhereExpOverflows)
{
    const KorenTriodePlateCurrentModel model({94.08, 1.4, 1770, 600, 216, 0.424});
    // The single operation lets the overflow through: exp exceeds the range of double once its
    // argument passes about 709, and the current becomes infinite. The combined operation has to
    // avoid that, since an infinite current or a NaN derivative would spoil the iteration of a
    // solver.
    EXPECT_TRUE(std::isinf(model.calculatePlateCurrent(100, 0, 1)));
    double i, dg, dk, dp;
    model.calculatePlateCurrentAndDerivatives(100, 0, 1, i, dg, dk, dp);
    for (const double value : {i, dg, dk, dp})
        EXPECT_TRUE(std::isfinite(value));
    EXPECT_GT(i, 0.0);
}

TEST(TriodeCurrentModels, FrameworkPlateNegativeCurrentOnlyInSingleOperation)
{
    const PyravinTriodePlateCurrentModel model(framework);
    // With the plate 2 V below the cathode the single operation returns about -0.3365 mA, while
    // the combined operation below returns zero for the current and its derivatives. Callers
    // cannot swap one for the other in this region.
    const double single = model.calculatePlateCurrent(0, 0, -2);
    EXPECT_LT(single, -0.000336);
    EXPECT_GT(single, -0.000337);

    double i, dg, dk, dp;
    model.calculatePlateCurrentAndDerivatives(0, 0, -2, i, dg, dk, dp);
    EXPECT_EQ(i, 0.0);
    EXPECT_EQ(dg, 0.0);
    EXPECT_EQ(dk, 0.0);
    EXPECT_EQ(dp, 0.0);

    // With all terminals at 0 V the current is zero but the plate derivative is not, so this point
    // is not treated like the cut-off case above. The current depends only on voltage differences,
    // so the three derivatives add up to zero; with dg = 0 that leaves dk = -dp.
    model.calculatePlateCurrentAndDerivatives(0, 0, 0, i, dg, dk, dp);
    EXPECT_EQ(i, 0.0);
    EXPECT_EQ(dg, 0.0);
    EXPECT_NE(dp, 0.0);
    EXPECT_EQ(dk, -dp);
}

TEST(TriodeCurrentModels, CohenGridIsZeroWhereItsPlateTermTurnsNegative)
{
    const CohenTriodeGridCurrentModel model(cohenGrid);
    double i = 1, dg = 1, dk = 1, dp = 1;
    model.calculateGridCurrentAndDerivatives(0.5, 0, -1, i, dg, dk, dp); // 1 + kvp * Vpk < 0
    EXPECT_EQ(i, 0.0);
    EXPECT_EQ(dg, 0.0);
    EXPECT_EQ(dk, 0.0);
    EXPECT_EQ(dp, 0.0);
}

TEST(TriodeCurrentModels, QuadraticToLinearBoundaries)
{
    const QuadraticToLinearTriodeGridCurrentModel model({1e-4, 2e-4, 3e-5, 2});
    double i, dg, dk, dp;
    // At Vgk = 0 the model still counts as cut off: the constant term 3e-5 flows, but the slope is
    // 0 and not the linear coefficient 2e-4.
    model.calculateGridCurrentAndDerivatives(0, 0, 100, i, dg, dk, dp);
    EXPECT_EQ(i, 3e-5);
    EXPECT_EQ(dg, 0.0);
    EXPECT_EQ(dk, 0.0);

    // Slope of a * v^2 + b * v + c at the 2 V knee: 4e-4 + 2e-4 = 6e-4. The current there is 4e-4
    // + 4e-4 + 3e-5 = 8.3e-4. Both are compared exactly, so they must round as the model's own
    // arithmetic does.
    const double slope = 2 * 1e-4 * 2 + 2e-4;
    const double kneeCurrent = 1e-4 * 4 + 2e-4 * 2 + 3e-5;
    model.calculateGridCurrentAndDerivatives(3, 1, 100, i, dg, dk, dp); // exactly at the knee
    EXPECT_EQ(i, kneeCurrent);
    EXPECT_EQ(dg, slope);
    EXPECT_EQ(dk, -slope);
    EXPECT_EQ(dp, 0.0);
}

TEST(TriodeCurrentModels, DirectGridSolveBelowCathode)
{
    const CohenTriodeGridCurrentModel cohenModel(cohenGrid);
    const ZoelzerTriodeGridCurrentModel zoelzerModel(zoelzer);
    for (const TriodeGridCurrentModel* model :
         std::initializer_list<const TriodeGridCurrentModel*>{&cohenModel, &zoelzerModel})
    {
        // The first argument is both input and output: it enters as the source voltage ahead of
        // the resistor and leaves as the grid voltage. The last two arguments are the resistance
        // and its reciprocal. Without grid current nothing drops across the resistor, so v must
        // keep its value.
        double v = -1.0;
        EXPECT_EQ(model->calculateGridCurrentDirect(v, 0.0, 1e5, 1e-5), 0.0);
        EXPECT_EQ(v, -1.0);
    }

    const QuadraticToLinearTriodeGridCurrentModel quadraticModel({1e-4, 2e-4, 3e-5, 2});
    double v = -1.0;
    // Here the constant term flows even below the cathode: 3e-5 A through 1e5 ohms drops 3 V, so
    // the grid moves from -1 V to -4 V.
    const double current = quadraticModel.calculateGridCurrentDirect(v, 0.0, 1e5, 1e-5);
    EXPECT_DOUBLE_EQ(current, 1e5 * 3e-5 * 1e-5);
    EXPECT_DOUBLE_EQ(v, -1.0 - 1e5 * 3e-5);
}

TEST(TriodeCurrentModels, QuadraticToLinearDirectSolveBalancesTheGridNode)
{
    const QuadraticToLinearTriodeGridCurrentModel model({1e-4, 2e-4, 3e-5, 2});
    const double r = 1e4;
    // The knee carries 8.3e-4 A at 2 V, which takes a source of 2 + 8.3 = 10.3 V. A source of 10 V
    // therefore settles just below it, at about 1.957 V and 8.04e-4 A.
    for (const double source : {0.5, 1.5, 2.5, 10.0})
    {
        double v = source;
        const double current = model.calculateGridCurrentDirect(v, 0.0, r, 1.0 / r);
        SCOPED_TRACE(source);
        // The solved voltage has to satisfy both sides of the node: the model's current at v, and
        // the resistor's current from the remaining drop.
        EXPECT_NEAR(current, model.calculateGridCurrent(v, 0.0, 0.0), 1e-12);
        EXPECT_NEAR(current, (source - v) / r, 1e-15);
    }
}

} // namespace
} // namespace Pyravin
