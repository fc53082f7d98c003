#pragma once

#include "models/generation4/jcm800/MarshallJCM800HotModV2Data.h"

#include <vector>

namespace Pyravin::MarshallJCM800HotModV2Curves
{

/** One transfer curve of an EL34 output valve: x the grid drive (V), ascending in 0.1 V steps. */
struct Curve
{
    std::vector<double> x;
    std::vector<double> y;
};

/** The six curves, indexed by MarshallJCM800HotModV2Data::CurveIndex. */
struct Tables
{
    Curve curves[MarshallJCM800HotModV2Data::numCurves];

    const Curve& operator[](int index) const noexcept { return curves[index]; }
};

/**
    The EL34 push and pull curves of the JCM800's output stage, swept from the stage circuit
    by the pentode curve generator, cut to the tabled lengths and with the anchor rows
    (ends, bias point, 0 V) set to their tabled values. Built once, on first use
    (thread-safe), then shared read-only.
*/
const Tables& get();

/** The generator's sweep before cutting and anchoring. */
Tables generate();

/** Cuts each curve to its anchor's length and writes the anchor rows. */
void applyAnchors(Tables& tables) noexcept;

/** Index of the row whose x is nearest to value. */
int nearestRow(const Curve& curve, double value) noexcept;

} // namespace Pyravin::MarshallJCM800HotModV2Curves
