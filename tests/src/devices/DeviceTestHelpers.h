#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace Pyravin
{

/** Relative closeness; an expected zero must be met exactly, with its sign. */
inline void expectRelativelyNear(double actual, double expected, double tolerance, const std::string& what)
{
    if (expected == 0.0)
    {
        EXPECT_EQ(actual, 0.0) << what;
        EXPECT_EQ(std::signbit(actual), std::signbit(expected)) << what << ": sign of zero";
        return;
    }
    EXPECT_LE(std::abs(actual - expected), tolerance * std::abs(expected))
        << what << ": " << actual << " vs " << expected;
}

/** Central difference of f at x with a step relative to x. */
template <typename Function>
double centralDifference(Function f, double x)
{
    const double h = 1e-6 * std::max(1.0, std::abs(x));
    return (f(x + h) - f(x - h)) / (2.0 * h);
}

} // namespace Pyravin
