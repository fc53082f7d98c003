/*
 * Checks root finding against numpy and small worked cases, then polynomial arithmetic and the
 * frequency response of a digital filter. Coefficients run from the constant term upwards. The
 * finder returns the number of roots it wrote, or -1 for the input containing NaN, and slots
 * beyond that number keep what they held. Tests prefill the root array with a marker value to see
 * this.
 */
#include "AllocationCounter.h"
#include "PythonReference.h"

#include "pyravin_dsp/filters/IIRFilterAnalyzer.h"
#include "pyravin_dsp/polynomials/FixedOrderPolynomial.h"
#include "pyravin_dsp/polynomials/Polynomial.h"
#include "pyravin_dsp/polynomials/PolynomialRootFinder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace Pyravin;

namespace
{
using Complex = ComplexNumber<double>;

// Takes the coefficients by value because findroot wants a writable array, so callers can pass
// constant data. The marker 99 + 99i shows which slots were left unwritten.
std::vector<Complex> solve(std::vector<double> coefficients, int degree, int* result = nullptr)
{
    std::vector<Complex> roots(static_cast<size_t>(degree), Complex(99, 99));
    const int found = PolynomialRootFinder::findroot(coefficients.data(), roots.data(), degree);
    if (result != nullptr)
        *result = found;
    return roots;
}
} // namespace

TEST(PolynomialRootFinder, RootSetsMatchNumpyRootsOn1000RandomPolynomials)
{
    const auto data = PyravinTest::runPythonReference("roots");
    ASSERT_EQ(data.size(), 2000u);
    // Arrays come in pairs: the coefficients, then the expected roots as alternating real and
    // imaginary parts.
    for (size_t c = 0; c < data.size(); c += 2)
    {
        const int degree = static_cast<int>(data[c].size()) - 1;
        int result = 0;
        const auto roots = solve(data[c], degree, &result);
        ASSERT_EQ(result, degree);

        // Roots may come in a different order from numpy's, so each expected root takes the
        // nearest computed one not yet taken. Marking it as used means a double root needs two
        // computed roots.
        std::vector<bool> used(roots.size(), false);
        for (int r = 0; r < degree; ++r)
        {
            const Complex expected(data[c + 1][2 * static_cast<size_t>(r)],
                                   data[c + 1][2 * static_cast<size_t>(r) + 1]);
            size_t best = 0;
            // If no computed root compares as closer, for instance because they are NaN, the
            // distance stays infinite and the check below fails.
            double bestDistance = std::numeric_limits<double>::infinity();
            for (size_t k = 0; k < roots.size(); ++k)
                if (!used[k] && (roots[k] - expected).abs() < bestDistance)
                {
                    best = k;
                    bestDistance = (roots[k] - expected).abs();
                }
            used[best] = true;
            // The bound is absolute up to magnitude 1 and relative above it: a root of magnitude
            // 50 may be off by 5e-6.
            EXPECT_LT(bestDistance, 1e-7 * std::max(1.0, expected.abs()))
                << "polynomial " << c / 2 << " degree " << degree;
        }
        // Steps over a real root by one and a complex pair by two. Testing for the end of the
        // array first keeps the read of roots[k + 1] in range.
        for (size_t k = 0; k < roots.size(); k += roots[k].isReal() ? 1 : 2)
            if (!roots[k].isReal() && (k + 1 == roots.size() || !(roots[k + 1] == roots[k].conjugate())))
                ADD_FAILURE() << "a complex root is not followed by its conjugate, polynomial " << c / 2;
    }
}

TEST(PolynomialRootFinder, WorkedExamples)
{
    struct Case
    {
        std::vector<double> coefficients;
        int degree;
        int expectedResult;
        std::vector<Complex> expectedRoots;
    };
    // Roots are compared by position, so their order here matters, as in 1, 3, 2 for the cubic.
    // {5, 0, 0} has zero top coefficients and is really a constant: the result is 0 and both
    // markers stay.
    const Case cases[] = {
        {{-6, 11, -6, 1}, 3, 3, {{1, 0}, {3, 0}, {2, 0}}},
        {{1, 0, 1}, 2, 2, {{0, -1}, {0, 1}}},
        {{1, -2, 1}, 2, 2, {{1, 0}, {1, 0}}},
        {{5}, 0, 0, {}},
        {{5, 0, 0}, 2, 0, {{99, 99}, {99, 99}}},
        {{4, 2}, 1, 1, {{-2, 0}}},
    };
    for (const auto& c : cases)
    {
        int result = 0;
        const auto roots = solve(c.coefficients, c.degree, &result);
        EXPECT_EQ(result, c.expectedResult);
        for (size_t k = 0; k < c.expectedRoots.size(); ++k)
        {
            EXPECT_NEAR(roots[k].re, c.expectedRoots[k].re, 1e-12) << k;
            // Checked apart from the tolerance, so a double root such as that of (x - 1)² may not
            // come back as a pair with tiny imaginary parts.
            EXPECT_EQ(roots[k].isReal(), c.expectedRoots[k].isReal()) << k;
            EXPECT_NEAR(roots[k].im, c.expectedRoots[k].im, 1e-12) << k;
        }
    }
}

TEST(PolynomialRootFinder, ZeroRootsComeFirstAndTopZerosLowerTheDegree)
{
    // x² (x - 1)(x + 2)(x² + 4) = x^6 + x^5 + 2x^4 + 4x^3 - 8x^2
    int result = 0;
    auto roots = solve({0, 0, -8, 4, 2, 1, 1}, 6, &result);
    EXPECT_EQ(result, 6);
    EXPECT_EQ(roots[0], Complex(0, 0));
    EXPECT_EQ(roots[1], Complex(0, 0));

    // degree argument 5 with the two top coefficients zero: (x - 1)(x - 2)(x - 3)
    std::vector<double> cubic = {-6, 11, -6, 1, 0, 0};
    std::vector<Complex> cubicRoots(5, Complex(99, 99));
    EXPECT_EQ(PolynomialRootFinder::findroot(cubic.data(), cubicRoots.data(), 5), 3);
    EXPECT_EQ(cubicRoots[3], Complex(99, 99));
    // Index 3 is the effective leading coefficient, and it must still be 1 after the call.
    EXPECT_EQ(cubic[3], 1.0);
}

TEST(PolynomialRootFinder, FindRootsAllocatesOnlyForPositiveDegree)
{
    double constant[] = {3};
    EXPECT_EQ(PolynomialRootFinder::findRoots(constant, 0), nullptr);

    double linear[] = {4, 2, 0};
    std::unique_ptr<Complex[]> roots;
    {
        const PyravinTest::AllocationCounter counter;
        // The caller owns the returned array, which has one entry per requested degree. Here 2x +
        // 4 has only the root -2, so the second entry stays 0.
        roots.reset(PolynomialRootFinder::findRoots(linear, 2));
        EXPECT_EQ(counter.count(), 1);
        // This form writes real and imaginary parts as plain doubles, two per root, hence six for
        // a cubic. It must not allocate, so the count stays at 1.
        double rootsOnly[6];
        double cubic[] = {-6, 11, -6, 1};
        EXPECT_EQ(PolynomialRootFinder::findroot(cubic, rootsOnly, 3), 3);
        EXPECT_EQ(counter.count(), 1);
    }
    EXPECT_EQ(roots[0], Complex(-2, 0));
    EXPECT_EQ(roots[1], Complex(0, 0));
}

TEST(PolynomialRootFinder, FloatInstanceAndNonFiniteInputs)
{
    float c[] = {-6, 11, -6, 1};
    ComplexNumber<float> roots[3];
    EXPECT_EQ(PolynomialRootFinder::findroot(c, roots, 3), 3);
    EXPECT_NEAR(roots[0].re, 1.0f, 1e-5f);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    int result = 0;
    solve({1, nan, 2, 1}, 3, &result);
    EXPECT_EQ(result, -1);
}

TEST(PolynomialRootFinder, SameSeedGivesTheSameRootsAndNoSharedState)
{
    // x^4 + 1e6: p' and p'' vanish at the start point 0, so the search restarts at once.
    const std::vector<double> c = {1e6, 0, 0, 0, 1};
    std::vector<Complex> first(4), second(4);
    // A fresh copy goes to each finder, so both start from identical coefficients.
    auto copy = c;
    PolynomialRootFinder a(123), b(123);
    EXPECT_EQ(a.find(copy.data(), first.data(), 4), 4);
    copy = c;
    EXPECT_EQ(b.find(copy.data(), second.data(), 4), 4);
    // The second finder runs after the first, so a random state shared between them would have
    // moved on and could give different roots.
    EXPECT_EQ(first, second);
    for (const auto& r : first)
        EXPECT_NEAR(r.abs(), std::sqrt(1000.0), 1e-9);
}

TEST(Polynomial, ProductAndSum)
{
    Polynomial<double> p{1, 1};
    // (1 + x)(1 - x) = 1 - x², so the middle coefficient cancels to zero while the order still
    // grows to 2.
    p *= Polynomial<double>{1, -1};
    ASSERT_EQ(p.getOrder(), 2);
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], -1);

    const auto sum = Polynomial<double>{1, 2, 3} + Polynomial<double>{5};
    ASSERT_EQ(sum.getOrder(), 2);
    EXPECT_EQ(sum[0], 6);
    EXPECT_EQ(sum[1], 2);
    EXPECT_EQ(sum[2], 3);

    Polynomial<double> unity = Polynomial<double>::unity();
    unity *= Polynomial<double>{2, 3};
    // Multiplying the copy must not change what unity() returns.
    EXPECT_EQ(Polynomial<double>::unity().getOrder(), 0);
    EXPECT_EQ(unity[1], 3);
}

TEST(FixedOrderPolynomial, StartsAtZeroAndReportsItsDegree)
{
    FixedOrderPolynomial<double, 4> p;
    EXPECT_EQ(p.getDegree(), 0);
    for (int k = 0; k <= 4; ++k)
        EXPECT_EQ(p[k], 0.0);
    p[2] = 1;
    // The degree follows the highest non-zero coefficient, not the capacity of 4; with all
    // coefficients zero it is 0.
    EXPECT_EQ(p.getDegree(), 2);
}

TEST(IIRFilterAnalyzer, FrequencyResponse)
{
    // The leading 7 is deliberately not 1: the response takes the denominator's first term as 1
    // whatever is stored. At DC that gives 6 / (1 + 0.5 + 0.25) = 6 / 1.75, and for order 0 it
    // gives 1 rather than 1 / 7.
    const double a[] = {7, 0.5, 0.25}, b[] = {1, 2, 3};
    const auto dc = IIRFilterAnalyzer::getDiscreteTimeFrequencyResponse(a, b, 2, 0.0, 48000.0);
    EXPECT_NEAR(dc.re, 6 / 1.75, 1e-15);
    EXPECT_EQ(dc.im, 0);
    const auto orderZero = IIRFilterAnalyzer::getDiscreteTimeFrequencyResponse(a, b, 0, 1000.0, 48000.0);
    EXPECT_NEAR(orderZero.re, 1, 1e-15);

    // At Nyquist z^-1 = -1.
    const auto nyquist = IIRFilterAnalyzer::getDiscreteTimeFrequencyResponse(a, b, 2, 24000.0, 48000.0);
    EXPECT_NEAR(nyquist.re, (1 - 2 + 3) / (1 - 0.5 + 0.25), 1e-12);
    EXPECT_NEAR(nyquist.im, 0, 1e-12);
}
