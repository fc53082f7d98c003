#pragma once

#include "PythonScript.h"

#include <string>
#include <vector>

namespace PyravinTest
{

/** A kernel, an input signal and numpy's direct double-precision convolution of the two. */
struct ConvolutionCase
{
    std::vector<float> kernel;
    std::vector<float> input;
    std::vector<double> expected;
    double kernelMagnitudeSum = 0.0;
};

/** Random kernels of the given lengths, each with an input of length + extra samples, from
    reference/convolution_reference.py. */
inline std::vector<ConvolutionCase> makeConvolutionCases(int seed, int extra, const std::vector<int>& lengths)
{
    std::string arguments = "convolve " + std::to_string(seed) + " " + std::to_string(extra);
    for (int length : lengths)
        arguments += " " + std::to_string(length);
    const auto arrays =
        runPythonScript("tests/pyravin_audio/convolution/reference/convolution_reference.py", arguments);
    std::vector<ConvolutionCase> cases;
    for (size_t i = 0; i + 2 < arrays.size(); i += 3)
    {
        ConvolutionCase c;
        c.kernel.assign(arrays[i].begin(), arrays[i].end());
        c.input.assign(arrays[i + 1].begin(), arrays[i + 1].end());
        c.expected = arrays[i + 2];
        for (float h : c.kernel)
            c.kernelMagnitudeSum += h < 0 ? -h : h;
        cases.push_back(std::move(c));
    }
    return cases;
}

} // namespace PyravinTest
