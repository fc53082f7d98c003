#pragma once

#include "PythonScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <stdexcept>
#include <string>
#include <vector>

namespace Pyravin::JCM800Test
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

/** The arrays of each case of tests/src/jcm800/reference/jcm800_reference.py (Debian's Python,
    exact nodal analysis and scipy.signal.bilinear): analog b and a divided by a0, digital b and a. */
struct Reference
{
    std::vector<double> analogB, analogA, digitalB, digitalA;
};

inline std::vector<Reference> runReferences(const std::vector<std::string>& cases)
{
    std::string arguments;
    for (const std::string& c : cases)
        arguments += " '" + c + "'";
    const auto arrays =
        PyravinTest::runPythonScript("tests/src/jcm800/reference/jcm800_reference.py", arguments);
    if (arrays.size() != 4 * cases.size())
        throw std::runtime_error("reference script failed: jcm800_reference.py" + arguments);
    std::vector<Reference> references;
    for (size_t i = 0; i < arrays.size(); i += 4)
        references.push_back({arrays[i], arrays[i + 1], arrays[i + 2], arrays[i + 3]});
    return references;
}

/** Compares a filter's analog pair, divided by its a0, and its digital pair with a reference. */
template <typename Filter>
void expectMatchesReference(const Filter& filter, const Reference& reference, double tolerance,
                            const std::string& what)
{
    constexpr int order = Filter::order;
    ASSERT_EQ(reference.analogB.size(), static_cast<size_t>(order + 1)) << what;
    for (int k = 0; k <= order; ++k)
    {
        const std::string index = what + " [" + std::to_string(k) + "]";
        expectRelative(filter.analogB[k] / filter.analogA[0], reference.analogB[k], tolerance,
                       "analog b" + index);
        expectRelative(filter.analogA[k] / filter.analogA[0], reference.analogA[k], tolerance,
                       "analog a" + index);
        expectRelative(filter.digitalB[k], reference.digitalB[k], tolerance, "digital b" + index);
        expectRelative(filter.digitalA[k], reference.digitalA[k], tolerance, "digital a" + index);
    }
}

} // namespace Pyravin::JCM800Test
