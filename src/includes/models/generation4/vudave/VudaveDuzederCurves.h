#pragma once

#include "models/generation4/OutputValveCurves.h"

/**
    The 6L6GC push and pull curves of the Vudave Duzeder's output stage (470 V plate and 465 V screen
    supply, 2.2 kohm grid and screen resistors, 2.5 kohm plate load), swept from the stage circuit by the
    pentode curve generator at build time: the arrays gc6l6_..._x and gc6l6_..._y of this namespace live in
    the generated VudaveDuzederCurveTables.h. The functions here hand them to the shared output-valve
    machinery.
*/
namespace Pyravin::VudaveDuzederCurves
{

using Curve = OutputValveCurves::Curve;
using Tables = OutputValveCurves::Tables;
using Interpolators = OutputValveCurves::Interpolators;

/** The 6L6GC stage circuit the curves are swept from (push and pull halves equal). */
inline constexpr PentodeStageComponents outputStageComponents = {470.0, 465.0, 2200.0, 2200.0, 2500.0,
                                                                 1.0,   1e50,  1e50,   0.0};

/** Rows of each curve, in the order of OutputValveCurves::CurveIndex. */
inline constexpr int curvePoints[OutputValveCurves::numCurves] = {1490, 1343, 4121, 4201, 4121, 4201};

/** The tables pentode-curves wrote at build time. */
Tables compiled();

/** compiled() as one shared read-only copy, made on first use (thread-safe). */
const Tables& get();

/** The interpolators of get(), built once per process on first use (thread-safe) and shared read-only. */
const Interpolators& interpolators();

/** The generator's sweep of the stage circuit, before cutting. */
Tables generate();

} // namespace Pyravin::VudaveDuzederCurves
