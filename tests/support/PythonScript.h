#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace PyravinTest
{

/** Runs a reference script of the source tree (path relative to its root) with Debian's Python, which
    sees python3-numpy and python3-scipy, and returns the float64 arrays it writes to its standard
    output, each as a little-endian int64 count followed by that many float64 values. Throws when the
    script cannot start or exits with a failure. */
inline std::vector<std::vector<double>> runPythonScript(const std::string& script,
                                                        const std::string& arguments)
{
    const std::string line =
        "/usr/bin/python3 '" + std::string(PYRAVIN_TEST_SOURCE_DIR) + "/" + script + "' " + arguments;
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot run " + line);

    std::vector<std::vector<double>> arrays;
    int64_t count = 0;
    while (std::fread(&count, sizeof(count), 1, pipe) == 1)
    {
        std::vector<double> values(static_cast<size_t>(count));
        if (count > 0 && std::fread(values.data(), sizeof(double), values.size(), pipe) != values.size())
            break;
        arrays.push_back(std::move(values));
    }
    if (pclose(pipe) != 0)
        throw std::runtime_error("reference script failed: " + line);
    return arrays;
}

} // namespace PyravinTest
