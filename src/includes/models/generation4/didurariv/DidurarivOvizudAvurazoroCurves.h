#pragma once

#include "models/generation4/didurariv/DidurarivOvizudAvurazoroData.h"

#include "devices/stages/BaseUnbypassedCathodePentodeStage.h"

#include <memory>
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
    the pentode curve generator at build time and cut to the tabled lengths: compiled() as one shared
    read-only copy, made on first use (thread-safe).
*/
const Tables& get();

/** The tables pentode-curves wrote at build time. */
Tables compiled();

/** The six curves as interpolators, indexed like Tables. */
struct Interpolators
{
    std::shared_ptr<const BaseUnbypassedCathodePentodeStage::Curve>
        curves[DidurarivOvizudAvurazoroData::numCurves];

    const std::shared_ptr<const BaseUnbypassedCathodePentodeStage::Curve>&
    operator[](int index) const noexcept
    {
        return curves[index];
    }
};

/** The interpolators of get(), built once per process on first use (thread-safe) and shared read-only by
 * every instance's output stage. */
const Interpolators& interpolators();

/** The generator's sweep before cutting. */
Tables generate();

/** Cuts each curve to its anchor's length. */
void applyAnchors(Tables& tables);

} // namespace Pyravin::DidurarivOvizudAvurazoroCurves
