#pragma once

#include "devices/triodes/VectorizedPyravinTriodePlateCurrentModelV2.h"
#include "devices/triodes/VectorizedQuadraticToLinearTriodeGridCurrentModel.h"
#include "devices/triodes/VectorizedTriodeModel.h"

namespace Pyravin
{

/**
    The constants of a four-lane triode position whose models are the framework's quadratic-to-linear grid
    current and linear-q plate current, read once from the model objects so a solver can evaluate the same
    formulas inline, without the model interfaces.
*/
struct GeminiInlineTriodeCurves
{
    using Packed = PackedType<double, InstructionSet::SSE2Pair>;

    Packed gridQuadratic, gridLinear, gridConstant, gridKnee, gridSlope, gridKneeCurrent;
    Packed plateMu, platePerveance, plateOffset, platePerveanceSlope, plateKnee;

    /** Reads the constants of model's lanes; false (nothing read) when its models are other types. */
    bool read(const VectorizedTriodeModel<double, InstructionSet::SSE2Pair>& model) noexcept
    {
        using Grid = VectorizedQuadraticToLinearTriodeGridCurrentModel<double, InstructionSet::SSE2Pair>;
        using Plate = VectorizedPyravinTriodePlateCurrentModelV2<double, InstructionSet::SSE2Pair>;
        const auto* grid = dynamic_cast<const Grid*>(model.gridCurrentModel);
        const auto* plate = dynamic_cast<const Plate*>(model.plateCurrentModel);
        if (grid == nullptr || plate == nullptr)
            return false;
        for (int lane = 0; lane < Packed::numLanes; ++lane)
        {
            const auto& g = *static_cast<const Grid::Parameters*>(grid->getParameters(lane));
            gridQuadratic.set(lane, g.a);
            gridLinear.set(lane, g.b);
            gridConstant.set(lane, g.c);
            gridKnee.set(lane, g.knee);
            gridSlope.set(lane, 2.0 * g.a * g.knee + g.b);
            gridKneeCurrent.set(lane, g.a * g.knee * g.knee + g.b * g.knee + g.c);
            const auto& p = *static_cast<const Plate::Parameters*>(plate->getParameters(lane));
            plateMu.set(lane, p.mu);
            platePerveance.set(lane, p.perveance);
            plateOffset.set(lane, p.offset);
            platePerveanceSlope.set(lane, p.perveanceSlope);
            plateKnee.set(lane, p.plateKnee);
        }
        return true;
    }
};

} // namespace Pyravin
