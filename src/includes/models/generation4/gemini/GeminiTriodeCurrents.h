#pragma once

#include "devices/triodes/CompositeTriodeModel.h"
#include "devices/triodes/VectorizedTriodeModel.h"
#include "models/generation4/gemini/GeminiLaneOperations.h"

namespace Pyravin
{

/** A triode's grid current (grid to cathode) and plate current (plate to cathode) with their slopes. */
template <typename V>
struct GeminiTriodeCurrents
{
    V ig, igByVg, igByVk, igByVp;
    V ip, ipByVg, ipByVk, ipByVp;
};

/**
    Both currents of one triode from its models (one value or four lanes). The plate law sees its plate at
    or above its cathode: below the cathode a plate draws no current, and the law's pole at
    Vpk = -knee would otherwise give current again, a second, unphysical root of the node equations that
    Newton's method can fall into.
*/
[[gnu::always_inline]] inline void evaluateTriode(const CompositeTriodeModel& model, double vg, double vk,
                                                  double vp, GeminiTriodeCurrents<double>& t) noexcept
{
    using namespace GeminiLaneOperations;
    model.gridCurrentModel.calculateGridCurrentAndDerivatives(vg, vk, vp, t.ig, t.igByVg, t.igByVk, t.igByVp);
    model.plateCurrentModel.calculatePlateCurrentAndDerivatives(vg, vk, atLeast(vp, vk), t.ip, t.ipByVg,
                                                                t.ipByVk, t.ipByVp);
    t.ipByVg = keepWhereAtLeast(t.ipByVg, vp, vk);
    t.ipByVk = keepWhereAtLeast(t.ipByVk, vp, vk);
    t.ipByVp = keepWhereAtLeast(t.ipByVp, vp, vk);
}

[[gnu::always_inline]] inline void
evaluateTriode(const VectorizedTriodeModel<double, InstructionSet::SSE2Pair>& model,
               const GeminiLaneOperations::Packed& vg, const GeminiLaneOperations::Packed& vk,
               const GeminiLaneOperations::Packed& vp,
               GeminiTriodeCurrents<GeminiLaneOperations::Packed>& t) noexcept
{
    using namespace GeminiLaneOperations;
    model.gridCurrentModel->calculateGridCurrentAndDerivatives(vg, vk, vp, t.ig, t.igByVg, t.igByVk,
                                                               t.igByVp);
    model.plateCurrentModel->calculatePlateCurrentAndDerivatives(vg, vk, atLeast(vp, vk), t.ip, t.ipByVg,
                                                                 t.ipByVk, t.ipByVp);
    t.ip = keepWhereAtLeast(t.ip, vp, vk);
    t.ipByVg = keepWhereAtLeast(t.ipByVg, vp, vk);
    t.ipByVk = keepWhereAtLeast(t.ipByVk, vp, vk);
    t.ipByVp = keepWhereAtLeast(t.ipByVp, vp, vk);
}

} // namespace Pyravin
