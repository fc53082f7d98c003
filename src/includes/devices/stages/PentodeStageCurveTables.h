#pragma once

#include <vector>

namespace Pyravin
{

/**
    Transfer curves of a pentode stage sampled over its drive voltage: x ascending
    with uniform spacing, the output (plate) voltage and the screen current at each x,
    and the grid current from one step below the first drive with grid current (where
    it is 0) to the end.
*/
struct PentodeStageCurveTables
{
    double low = 0.0;
    double high = 0.0;
    double step = 0.0;
    std::vector<double> x;
    std::vector<double> outputVoltage;
    std::vector<double> screenCurrent;
    std::vector<double> gridCurrentX;
    std::vector<double> gridCurrent;
};

} // namespace Pyravin
