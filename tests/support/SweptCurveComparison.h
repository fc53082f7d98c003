#pragma once

#include "devices/stages/PentodeCurveGenerator.h"
#include "devices/stages/PushPullPentodeCoupledStagesComponents.h"
#include "models/generation4/OutputValveCurves.h"

#include "FormNotes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

namespace Pyravin::SweptCurveComparison
{

/**
    The largest difference allowed between a compiled curve and the generator's sweep in a process whose
    C library runs other forms of exp, log, pow and atan than the process that wrote the tables. Each form
    is within a unit in the last place of the exact value, but they do not round alike, and the sweep's
    Newton solutions carry a different last bit of a current into the node voltages: by about a unit in
    the last place of the largest voltage of the circuit, its supply (on the three amplifiers' tables
    between the processors with and without fused multiply-add, at most one such unit). Every y is a node
    voltage (the plate-voltage curves) or a current through a resistor from the difference of two voltages
    (the screen current from the screen supply, the grid current from the drive): four units of the
    supply for a voltage, and that over its resistor for a current.
*/
inline double boundFor(int curve, const PushPullPentodeCoupledStagesComponents& components)
{
    using namespace OutputValveCurves;
    const bool push = curve == gridCurrentPush || curve == screenCurrentPush || curve == plateVoltagePush;
    const PentodeStageComponents& c = push ? components.push : components.pull;
    const double supply = std::max(c.plateSupply, c.screenSupply);
    const double volts = 4.0 * (std::nextafter(supply, std::numeric_limits<double>::infinity()) - supply);
    if (curve == gridCurrentPush || curve == gridCurrentPull)
        return volts / c.gridResistor;
    if (curve == screenCurrentPush || curve == screenCurrentPull)
        return volts / c.screenResistor;
    return volts;
}

/**
    True where this processor runs the forms of the C library's functions the tables were swept with
    (sweptWith, which the generated header records): there the sweep is the compiled tables bit for bit.
    Elsewhere the output notes that the curves are compared within boundFor().
*/
inline bool sameFormsAsTheTables(const char* sweptWith)
{
    const std::string here = PentodeCurveGenerator::mathLibraryForm();
    if (here == sweptWith)
        return true;
    FormNotes::note("the tables were swept with the C library's " + std::string(sweptWith) +
                    " forms, this processor runs its " + here +
                    " forms: the curves are compared within a few units in the last place");
    return false;
}

/**
    A compiled curve against the generator's sweep, row by row over the compiled rows (the sweep may be
    longer): every x the same bit for bit, and every y too where bound is 0, else within bound (the output
    then notes how many rows differ and by how much).
*/
inline void expectSweepIsTheCompiledCurve(const OutputValveCurves::Curve& sweep,
                                          const OutputValveCurves::Curve& table, double bound,
                                          const std::string& name)
{
    ASSERT_EQ(table.y.size(), table.x.size());
    ASSERT_GE(sweep.x.size(), table.x.size());
    ASSERT_GE(sweep.y.size(), table.x.size());
    int differing = 0, outside = 0;
    size_t firstOutside = 0;
    double largest = 0.0;
    for (size_t i = 0; i < table.x.size(); ++i)
    {
        ASSERT_EQ(std::memcmp(&table.x[i], &sweep.x[i], sizeof(double)), 0)
            << "x of row " << i << ": " << table.x[i] << " compiled, " << sweep.x[i] << " swept";
        if (std::memcmp(&table.y[i], &sweep.y[i], sizeof(double)) == 0)
            continue;
        ++differing;
        const double difference = std::abs(table.y[i] - sweep.y[i]);
        largest = std::max(largest, difference);
        const bool within = bound > 0.0 && difference <= bound;
        if (!within && outside++ == 0)
            firstOutside = i;
    }
    EXPECT_EQ(outside, 0) << outside << " rows differ" << (bound > 0.0 ? " by more than the bound" : "")
                          << ", the first row " << firstOutside << ": " << table.y[firstOutside]
                          << " compiled, " << sweep.y[firstOutside] << " swept";
    if (bound > 0.0 && differing > 0)
    {
        std::ostringstream text;
        text << name << ": " << differing << " of " << table.x.size() << " rows differ, by at most "
             << largest << " (bound " << bound << ")";
        FormNotes::note(text.str());
    }
}

} // namespace Pyravin::SweptCurveComparison
