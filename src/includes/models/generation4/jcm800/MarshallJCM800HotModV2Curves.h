#pragma once

#include "models/generation4/jcm800/MarshallJCM800HotModV2Data.h"

#include "models/generation4/OutputValveCurves.h"

namespace Pyravin::MarshallJCM800HotModV2Curves
{

using Curve = OutputValveCurves::Curve;
using Tables = OutputValveCurves::Tables;
using Interpolators = OutputValveCurves::Interpolators;

/**
    The EL34 push and pull curves of the JCM800's output stage, swept from the stage circuit
    by the pentode curve generator at build time, cut to the tabled lengths and with the anchor
    rows (ends, bias point, 0 V) set to their tabled values: compiled() as one shared read-only
    copy, made on first use (thread-safe).
*/
const Tables& get();

/** The tables pentode-curves wrote at build time. */
Tables compiled();

/** The interpolators of get(), built once per process on first use (thread-safe) and shared read-only by
 * every instance's output stage. */
const Interpolators& interpolators();

/** The generator's sweep before cutting and anchoring. */
Tables generate();

/** Cuts each curve to its anchor's length and writes the anchor rows. */
void applyAnchors(Tables& tables);

/** Index of the row whose x is nearest to value. */
int nearestRow(const Curve& curve, double value) noexcept;

} // namespace Pyravin::MarshallJCM800HotModV2Curves
