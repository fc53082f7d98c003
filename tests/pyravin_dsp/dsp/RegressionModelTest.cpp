/*
 * Tests the cubic spline model with exact segment coefficients, against scipy, and at the limits
 * of its table. Helpers copy the knots into heap blocks that the model is built from, so each test
 * can state its data as plain lists.
 */
#include "PythonReference.h"

#include "pyravin_dsp/interpolation/RegressionModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace Pyravin;

namespace
{
// The block is sized in elements but copied in bytes, and is handed at once to the AutoPointer
// that owns it.
AutoPointer<double, StandardAllocator> heapCopy(const std::vector<double>& values)
{
    auto* block = StandardAllocator::allocateZeroed<double>(static_cast<int64_t>(values.size()));
    std::memcpy(block, values.data(), values.size() * sizeof(double));
    return AutoPointer<double, StandardAllocator>(block);
}

RegressionModel<double> makeModel(const std::vector<double>& x, const std::vector<double>& y)
{
    return RegressionModel<double>(heapCopy(x), heapCopy(y), static_cast<int>(x.size()));
}
} // namespace

TEST(RegressionModel, WorkedExampleOfSquares)
{
    const auto model = makeModel({0, 1, 2, 3}, {0, 1, 4, 9});
    // Four coefficients per segment, constant term first, in the distance t from its left knot. At
    // x = 1.5 the second gives 1 + 1.8 · 0.5 + 1.2 · 0.25 = 2.2.
    const double expectedSegments[] = {0, 0.6, 0, 0.4, 1, 1.8, 1.2, 0, 4, 4.2, 1.2, -0.4};
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(model.getInterpolator().getSegments()[i], expectedSegments[i], 1e-12) << i;

    struct Case
    {
        double x, expected;
    };
    // Outside the knots the end segments continue: x = 4 uses the last with t = 2, giving 4 + 8.4
    // + 4.8 - 3.2 = 14.
    const Case cases[] = {{0.5, 0.35}, {1.5, 2.2}, {2.5, 6.35}, {-1, -1}, {4, 14},
                          {0, 0},      {1, 1},     {2, 4},      {3, 9}};
    for (const auto& c : cases)
        EXPECT_NEAR(model.evaluate(c.x), c.expected, 1e-12) << c.x;
}

TEST(RegressionModel, MatchesScipyNaturalCubicSpline)
{
    const auto data = PyravinTest::runPythonReference("spline");
    ASSERT_EQ(data.size() % 4, 0u);
    // Four arrays per case: knots, values, query points and expected results.
    for (size_t c = 0; c < data.size(); c += 4)
    {
        const auto model = makeModel(data[c], data[c + 1]);
        for (size_t i = 0; i < data[c + 2].size(); ++i)
            ASSERT_NEAR(model.evaluate(data[c + 2][i]), data[c + 3][i],
                        1e-12 * (1 + std::abs(data[c + 3][i])))
                << "n " << data[c].size() << " at " << data[c + 2][i];
    }
}

TEST(RegressionModel, EdgesOfTheTable)
{
    const auto model = makeModel({0, 0.1, 0.2, 0.30000000000000004}, {1, 2, 0, 3});
    // Just below the last knot the segment index would be 3 (past the last segment) without clamping.
    const double justBelow = std::nextafter(0.30000000000000004, 0.0);
    EXPECT_NEAR(model.evaluate(justBelow), 3.0, 1e-9);
    EXPECT_TRUE(std::isnan(model.evaluate(std::numeric_limits<double>::quiet_NaN())));

    // Two knots give a straight line of slope 2, so 1.5 maps to 4 and 3, beyond the table, to 7.
    const auto twoPoints = makeModel({1, 2}, {3, 5});
    EXPECT_EQ(twoPoints.evaluate(1.5), 4.0);
    EXPECT_EQ(twoPoints.evaluate(3), 7.0);
}
