#pragma once

#include "jcm800/JCM800TestHelpers.h"

#include "pyravin_audio/processors/AudioProcessor.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

namespace Pyravin::PedalTest
{

using JCM800Test::analogMagnitude;
using JCM800Test::digitalMagnitude;
using JCM800Test::expectMatchesReference;
using JCM800Test::expectRelative;
using JCM800Test::Reference;

/** The arrays of each case of tests/src/pedals/reference/pedals_reference.py (Debian's Python: circuit
    impedances in numpy polynomials, scipy.signal.bilinear). */
inline std::vector<Reference> runReferences(const std::vector<std::string>& cases)
{
    std::string arguments;
    for (const std::string& c : cases)
        arguments += " '" + c + "'";
    const auto arrays =
        PyravinTest::runPythonScript("tests/src/pedals/reference/pedals_reference.py", arguments);
    if (arrays.size() != 4 * cases.size())
        throw std::runtime_error("reference script failed: pedals_reference.py" + arguments);
    std::vector<Reference> references;
    for (size_t i = 0; i < arrays.size(); i += 4)
        references.push_back({arrays[i], arrays[i + 1], arrays[i + 2], arrays[i + 3]});
    return references;
}

/** A number as a text that reads back as the same double. */
inline std::string exactText(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

/** "bilinear RATE ORDER b.. a.." case of the reference script for an analog pair. */
inline std::string bilinearCase(float rate, int order, const double* b, const double* a)
{
    std::string text = "bilinear " + exactText(rate) + " " + std::to_string(order);
    for (const double* c : {b, a})
        for (int k = 0; k <= order; ++k)
            text += " " + exactText(c[k]);
    return text;
}

/** The gain in dB of the bilinear transform of an analog pair at each frequency, from
    scipy.signal.freqs at the warped frequencies; one call for all pairs. */
inline std::vector<std::vector<double>> runResponses(const std::vector<std::string>& pairs,
                                                     const std::vector<double>& frequencies)
{
    std::string arguments;
    for (std::string pair : pairs)
    {
        pair.replace(0, std::string("bilinear").size(), "response");
        for (const double hz : frequencies)
            pair += " " + exactText(hz);
        arguments += " '" + pair + "'";
    }
    auto arrays = PyravinTest::runPythonScript("tests/src/pedals/reference/pedals_reference.py", arguments);
    if (arrays.size() != pairs.size())
        throw std::runtime_error("reference script failed: pedals_reference.py" + arguments);
    return arrays;
}

inline double decibels(double magnitude)
{
    return 20.0 * std::log10(magnitude);
}

/** The processor's impulse response of the given length, from its present state. */
inline std::vector<double> impulseResponse(AudioProcessor& processor, int length)
{
    std::vector<double> in(static_cast<size_t>(length), 0.0), out(in.size(), 0.0);
    in[0] = 1.0;
    processor.processMono(in.data(), out.data(), length);
    return out;
}

/** |H| of an impulse response at f Hz (its discrete-time Fourier transform), in dB. */
inline double responseDb(const std::vector<double>& impulse, double hz, double rate)
{
    std::complex<double> sum = 0.0;
    const double w = 2.0 * M_PI * hz / rate;
    for (size_t n = 0; n < impulse.size(); ++n)
        sum += impulse[n] * std::polar(1.0, -w * static_cast<double>(n));
    return decibels(std::abs(sum));
}

} // namespace Pyravin::PedalTest
