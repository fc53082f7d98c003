#pragma once

#include "models/generation4/gemini/GeminiIterationSchedule.h"
#include "models/generation4/gemini/GeminiLaneOperations.h"
#include "models/generation4/gemini/GeminiNetlist.h"
#include "models/generation4/gemini/GeminiNodalSystem.h"
#include "models/generation4/gemini/GeminiTriodeCurrents.h"

#include <type_traits>
#include <utility>

/**
    The per-sample solve of the Gemini netlist cores in portable form: one circuit in double precision, or
    four lanes in PackedType<double, InstructionSet::SSE2Pair>, with the triodes evaluated through their
    model objects. GeminiNetlistAvx2Solver.h compiles the same solve for 256-bit vectors.
*/
namespace Pyravin::GeminiNetlistSolvers
{

/** Each triode slot through its model objects (evaluateTriode, with the plate kept on its physical branch).
 */
template <class Core>
struct InterfaceModels
{
    const Core& core;

    template <int I, typename W>
    [[gnu::always_inline]] void evaluate(const W& vg, const W& vk, const W& vp,
                                         GeminiTriodeCurrents<W>& currents) const noexcept
    {
        evaluateTriode(*core.triodeModels[I], vg, vk, vp, currents);
    }
};

namespace scalar
{
#include "models/generation4/gemini/GeminiScalarLane.inl"
#include "models/generation4/gemini/GeminiNetlistSolve.inl"
} // namespace scalar

namespace packed
{
using W = GeminiLaneOperations::Packed;
using GeminiLaneOperations::allWithin;
using GeminiLaneOperations::atLeast;
using GeminiLaneOperations::keepWhereAtLeast;
using GeminiLaneOperations::keepWherePositive;
inline W broadcast(double value) noexcept
{
    return W(value);
}
inline const W& load(const W& value) noexcept
{
    return value;
}
inline void store(const W& value, W& stored) noexcept
{
    stored = value;
}
#include "models/generation4/gemini/GeminiNetlistSolve.inl"
} // namespace packed

/** The solve through the model interfaces, for the core's lane type. */
template <class Core>
bool solveThroughInterfaces(Core& core) noexcept
{
    if constexpr (std::is_same_v<typename Core::Value, double>)
        return scalar::solveNetlistSample(core, InterfaceModels<Core>{core});
    else
        return packed::solveNetlistSample(core, InterfaceModels<Core>{core});
}

} // namespace Pyravin::GeminiNetlistSolvers
