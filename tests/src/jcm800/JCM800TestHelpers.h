#pragma once

#include "FilterResponse.h"
#include "PythonScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <stdexcept>
#include <string>
#include <vector>

namespace Pyravin::JCM800Test
{

using PyravinTest::analogMagnitude;
using PyravinTest::digitalMagnitude;
using PyravinTest::expectRelative;
using PyravinTest::polynomial;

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
