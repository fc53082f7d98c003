/*
 * These tests check the bilinear conversion of analog transfer functions into digital ones,
 * against SciPy's results, closed forms and the converter's own general routine. Coefficients are
 * given in ascending powers of s and come back in ascending powers of z^-1, the denominator scaled
 * so that a[0] is 1 when it is not all zero. The remaining cases cover vanishing top coefficients,
 * order zero, all-zero input and single precision.
 */
#include "PythonReference.h"

#include "pyravin_dsp/filters/ZTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Pyravin;

namespace
{
double maxAbs(const std::vector<double>& v)
{
    double m = 0;
    for (double x : v)
        m = std::max(m, std::abs(x));
    return m;
}
} // namespace

TEST(ZTransform, MatchesScipyBilinearForRandomFiltersOfOrders1To10)
{
    const auto data = PyravinTest::runPythonReference("bilinear");
    // Each filter takes six rows: order and rate, analog a, analog b, then the reference a and b
    // at c + 3 and c + 4. The size checks come first so the indexing stays in range and an empty
    // result cannot pass.
    ASSERT_EQ(data.size() % 6, 0u);
    ASSERT_GE(data.size(), 6u * 150);
    for (size_t c = 0; c < data.size(); c += 6)
    {
        const int order = static_cast<int>(data[c][0]);
        const float fs = static_cast<float>(data[c][1]);
        const auto& refA = data[c + 3];
        const auto& refB = data[c + 4];
        std::vector<double> a(static_cast<size_t>(order) + 1), b(a.size());
        ZTransform<>::transform(fs, data[c + 1].data(), data[c + 2].data(), a.data(), b.data(), order);

        // The tolerance follows the largest coefficient because rounding errors do too. At order
        // 10 coefficients can approach the binomial 252, while small ones come from cancelling
        // large terms.
        const double scaleA = maxAbs(refA), scaleB = maxAbs(refB);
        for (int k = 0; k <= order; ++k)
        {
            EXPECT_NEAR(a[static_cast<size_t>(k)], refA[static_cast<size_t>(k)], 1e-12 * scaleA)
                << "order " << order << " fs " << fs << " a[" << k << "]";
            EXPECT_NEAR(b[static_cast<size_t>(k)], refB[static_cast<size_t>(k)], 1e-12 * scaleB)
                << "order " << order << " fs " << fs << " b[" << k << "]";
        }
    }
}

TEST(ZTransform, FirstOrderLowPassHasClosedForm)
{
    const double tau = 1e-3, fs = 48000;
    const double analogA[] = {1, tau}, analogB[] = {1, 0};
    double a[2], b[2];
    ZTransform<>::bilinearTransform<double, 1>(static_cast<float>(fs), analogA, analogB, a, b, 1);
    // Substituting s = 2 fs (1 - z^-1) / (1 + z^-1) gives 2 fs tau = 96, so g = 1/97 and a[1] =
    // -95/97.
    const double g = 1 / (1 + 2 * fs * tau);
    EXPECT_DOUBLE_EQ(b[0], g);
    EXPECT_DOUBLE_EQ(b[1], g);
    EXPECT_NEAR(a[0], 1, 1e-15);
    EXPECT_DOUBLE_EQ(a[1], (1 - 2 * fs * tau) * g);
}

TEST(ZTransform, ZeroTopCoefficientsLowerTheOrder)
{
    // Both polynomials end in zeros, so order 3 must give exactly the order 1 result with the rest
    // cleared. Keeping order 3 would multiply both by (1 + z^-1)^2, adding cancelling poles and
    // zeros at z = -1.
    const double analogA[] = {1, 2e-4, 0, 0}, analogB[] = {3, 1e-4, 0, 0};
    double a3[4], b3[4], a1[2], b1[2];
    ZTransform<>::transform(44100.0f, analogA, analogB, a3, b3, 3);
    ZTransform<>::transform(44100.0f, analogA, analogB, a1, b1, 1);
    for (int k = 0; k < 2; ++k)
    {
        EXPECT_EQ(a3[k], a1[k]);
        EXPECT_EQ(b3[k], b1[k]);
    }
    for (int k = 2; k < 4; ++k)
    {
        EXPECT_EQ(a3[k], 0.0);
        EXPECT_EQ(b3[k], 0.0);
    }
}

TEST(ZTransform, ZeroDenominatorTopKeepsTheOrderWithAPoleAtNyquist)
{
    // Only the denominator's top is zero here, so the numerator's s term keeps the order at 1. The
    // denominator becomes 1 + z^-1, with its pole at z = -1.
    const double analogA[] = {1, 0}, analogB[] = {0, 1e-3};
    double a[2], b[2];
    ZTransform<>::transform(48000.0f, analogA, analogB, a, b, 1);
    EXPECT_DOUBLE_EQ(a[1], 1.0); // (a0 - K a1)/(a0 + K a1) with a1 = 0
}

TEST(ZTransform, OrderZeroAndAllZeroPolynomials)
{
    const double analogA[] = {4}, analogB[] = {2};
    double a[1], b[1];
    ZTransform<>::transform(44100.0f, analogA, analogB, a, b, 0);
    // The expected values are written as products with the reciprocal to match the rounding of the
    // normalisation exactly.
    EXPECT_EQ(a[0], 4 * (1.0 / 4));
    EXPECT_EQ(b[0], 2 * (1.0 / 4));

    const double zeros[3] = {0, 0, 0};
    // The 7s prove that the outputs are overwritten with zeros, even though there is no a[0] to
    // divide by.
    double za[3] = {7, 7, 7}, zb[3] = {7, 7, 7};
    ZTransform<>::transform(44100.0f, zeros, zeros, za, zb, 2);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(za[k], 0.0);
        EXPECT_EQ(zb[k], 0.0);
    }
}

TEST(ZTransform, FixedOrderBodiesEqualTheGeneralBodyAndFloatFollowsDouble)
{
    const double analogA[] = {1, 3.1e-4, 4.1e-8, 5.9e-12, 2.6e-16, 5.3e-21, 5.8e-26};
    const double analogB[] = {0.5, 1.1e-4, 2.2e-8, 1.7e-12, 0, 3.3e-21, 1e-27};
    const float analogAf[] = {1, 3.1e-4f, 4.1e-8f, 5.9e-12f, 2.6e-16f, 5.3e-21f, 5.8e-26f};
    const float analogBf[] = {0.5f, 1.1e-4f, 2.2e-8f, 1.7e-12f, 0, 3.3e-21f, 1e-27f};
    for (int order = 1; order <= 6; ++order)
    {
        double a[7], b[7], ga[7], gb[7];
        float af[7], bf[7];
        ZTransform<>::transform(96000.0f, analogA, analogB, a, b, order);
        ZTransform<>::bilinearTransform<double, 16>(96000.0f, analogA, analogB, ga, gb, order);
        ZTransform<>::transform(96000.0f, analogAf, analogBf, af, bf, order);
        for (int k = 0; k <= order; ++k)
        {
            EXPECT_EQ(a[k], ga[k]) << order;
            EXPECT_EQ(b[k], gb[k]) << order;
            // Adding 1 makes the bound absolute for small coefficients and relative for large
            // ones: 0.002 at a[k] = 1, 0.004 at 3.
            EXPECT_NEAR(af[k], a[k], 1e-3 * (1 + std::abs(a[k]))) << order;
            EXPECT_NEAR(bf[k], b[k], 1e-3 * (1 + std::abs(b[k]))) << order;
        }
    }
}
