#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

namespace PyravinTest
{

/** |actual - expected| <= tolerance |expected|; an expected zero must be met exactly. */
inline void expectRelative(double actual, double expected, double tolerance, const std::string& what)
{
    if (expected == 0.0)
    {
        EXPECT_EQ(actual, 0.0) << what;
        return;
    }
    EXPECT_LE(std::abs(actual - expected), tolerance * std::abs(expected))
        << what << ": " << actual << " vs " << expected;
}

/** Value of a polynomial with ascending coefficients at x. */
inline std::complex<double> polynomial(const double* c, int order, std::complex<double> x)
{
    std::complex<double> sum = 0.0;
    for (int k = order; k >= 0; --k)
        sum = sum * x + c[k];
    return sum;
}

/** |B(j w) / A(j w)| of an analog pair (ascending powers of s) at f Hz. */
inline double analogMagnitude(const double* b, const double* a, int order, double hz)
{
    const std::complex<double> s(0.0, 2.0 * M_PI * hz);
    return std::abs(polynomial(b, order, s) / polynomial(a, order, s));
}

/** |B(z) / A(z)| of a digital pair (ascending powers of z^-1) at f Hz. */
inline double digitalMagnitude(const double* b, const double* a, int order, double hz, double rate)
{
    const std::complex<double> zInverse = std::polar(1.0, -2.0 * M_PI * hz / rate);
    return std::abs(polynomial(b, order, zInverse) / polynomial(a, order, zInverse));
}

} // namespace PyravinTest
