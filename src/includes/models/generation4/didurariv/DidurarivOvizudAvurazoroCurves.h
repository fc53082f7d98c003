#pragma once

#include "models/generation4/didurariv/DidurarivOvizudAvurazoroData.h"

#include <vector>

namespace Pyravin::DidurarivOvizudAvurazoroCurves
{

/** One transfer curve of a 6L6GC output valve: x the grid drive (V), ascending in 0.1 V steps. */
struct Curve
{
    std::vector<double> x;
    std::vector<double> y;
};

/** The six curves, indexed by DidurarivOvizudAvurazoroData::CurveIndex. */
struct Tables
{
    Curve curves[DidurarivOvizudAvurazoroData::numCurves];

    const Curve& operator[](int index) const noexcept { return curves[index]; }
};

/**
    The 6L6GC push and pull curves of the output stage (504 V supply), swept from the stage circuit by
    the pentode curve generator and cut to the tabled lengths. Built once, on first use (thread-safe),
    then shared read-only.
*/
const Tables& get();

/** The generator's sweep before cutting. */
Tables generate();

/** Cuts each curve to its anchor's length. */
void applyAnchors(Tables& tables);

} // namespace Pyravin::DidurarivOvizudAvurazoroCurves
