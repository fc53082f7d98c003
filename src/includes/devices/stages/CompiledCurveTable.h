#pragma once

namespace Pyravin
{

/** One transfer curve compiled into the program: count points of x (volts of drive) and y. */
struct CompiledCurveTable
{
    const double* x;
    const double* y;
    int count;
};

} // namespace Pyravin
