#pragma once

#include "models/generation4/didurariv/DidurarivOvizudAvurazoroData.h"

#include "models/generation4/OutputValveCurves.h"

namespace Pyravin::DidurarivOvizudAvurazoroCurves
{

using Curve = OutputValveCurves::Curve;
using Tables = OutputValveCurves::Tables;
using Interpolators = OutputValveCurves::Interpolators;

/**
    The 6L6GC push and pull curves of the output stage (504 V supply), swept from the stage circuit by
    the pentode curve generator at build time and cut to the tabled lengths: compiled() as one shared
    read-only copy, made on first use (thread-safe).
*/
const Tables& get();

/** The tables pentode-curves wrote at build time. */
Tables compiled();

/** The interpolators of get(), built once per process on first use (thread-safe) and shared read-only by
 * every instance's output stage. */
const Interpolators& interpolators();

/** The generator's sweep before cutting. */
Tables generate();

/** Cuts each curve to its anchor's length. */
void applyAnchors(Tables& tables);

} // namespace Pyravin::DidurarivOvizudAvurazoroCurves
