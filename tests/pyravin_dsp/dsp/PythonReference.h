#pragma once

#include "PythonScript.h"

#include <string>
#include <vector>

namespace PyravinTest
{

/** The float64 arrays tests/pyravin_dsp/dsp/reference/dsp_reference.py writes for one command. */
inline std::vector<std::vector<double>> runPythonReference(const std::string& command)
{
    return runPythonScript("tests/pyravin_dsp/dsp/reference/dsp_reference.py", command);
}

} // namespace PyravinTest
