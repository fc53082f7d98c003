#pragma once

#include "devices/triodes/CompositeTriodeModel.h"
#include "devices/triodes/PyravinTriodePlateCurrentModel.h"
#include "devices/triodes/QuadraticToLinearTriodeGridCurrentModel.h"
#include "models/generation4/gemini/GeminiTriodeCurrents.h"

#include <cmath>
#include <typeinfo>

namespace Pyravin
{

/**
    The constants of a one-circuit triode whose models are the framework's quadratic-to-linear grid current
    and three-halves-power plate current, read once from the model objects so the solve evaluates the same
    formulas inline (in the same order of operations, so the results are the same to the last bit) instead
    of calling through the model interfaces, which makes every live value cross memory at each call.
*/
struct GeminiScalarTriodeCurves
{
    double gridQuadratic = 0.0, gridLinear = 0.0, gridConstant = 0.0, gridKnee = 0.0;
    double gridSlope = 0.0, gridKneeCurrent = 0.0;
    PyravinTriodePlateCurrentModelParameters plate = {};

    /**
        Reads model's constants; false (nothing read) when its models are of other types, derived ones
        included (they may compute otherwise).
    */
    bool read(const CompositeTriodeModel& model) noexcept
    {
        if (typeid(model.gridCurrentModel) != typeid(QuadraticToLinearTriodeGridCurrentModel) ||
            typeid(model.plateCurrentModel) != typeid(PyravinTriodePlateCurrentModel))
            return false;
        const auto* grid =
            static_cast<const QuadraticToLinearTriodeGridCurrentModel*>(&model.gridCurrentModel);
        const auto* plateModel = static_cast<const PyravinTriodePlateCurrentModel*>(&model.plateCurrentModel);
        const QuadraticToLinearTriodeGridCurrentModelParameters& g = grid->getRecord();
        gridQuadratic = g.a;
        gridLinear = g.b;
        gridConstant = g.c;
        gridKnee = g.knee;
        gridSlope = 2.0 * g.a * g.knee + g.b;
        gridKneeCurrent = g.a * g.knee * g.knee + g.b * g.knee + g.c;
        plate = plateModel->getRecord();
        return true;
    }

    /**
        Ig = c at or below Vgk = 0, a x^2 + b x + c below the knee, the tangent line above it (x = Vgk);
        Ip = Vpk / (Vpk + knee) q^1.5 (perveanceSlope Vgk + perveance), q = (muQuadratic Vgk + mu) Vgk +
        offset + Vpk, 0 (with its slopes) where q <= 0 or the current comes out negative; the plate is held
        at or above its cathode and draws nothing below it.
    */
    [[gnu::always_inline]] void evaluate(double vg, double vk, double vp,
                                         GeminiTriodeCurrents<double>& t) const noexcept
    {
        const double x = vg - vk;
        double g;
        if (x <= 0.0)
        {
            t.ig = gridConstant;
            g = 0.0;
        }
        else if (x >= gridKnee)
        {
            t.ig = (x - gridKnee) * gridSlope + gridKneeCurrent;
            g = gridSlope;
        }
        else
        {
            t.ig = gridLinear * x + gridQuadratic * x * x + gridConstant;
            g = 2.0 * gridQuadratic * x + gridLinear;
        }
        t.igByVg = g;
        t.igByVk = -g;
        t.igByVp = 0.0;

        const bool plateOn = vp >= vk;
        const double vpk = (plateOn ? vp : vk) - vk;
        const double q = (plate.muQuadratic * x + plate.mu) * x + plate.offset + vpk;
        const double sqrtQ = q > 0.0 ? std::sqrt(q) : 0.0;
        const double qSqrtQ = q * sqrtQ;
        const double perveance = plate.perveanceSlope * x + plate.perveance;
        const double knee = vpk + plate.plateKnee;
        const double slope = 2.0 * plate.muQuadratic * x + plate.mu;
        const double total = qSqrtQ * perveance;
        const double inverseD = 1.0 / knee;
        const double ratio = vpk * inverseD;
        const double ip = ratio * total;
        if (!(q > 0.0) || ip < 0.0)
        {
            t.ip = t.ipByVg = t.ipByVk = t.ipByVp = 0.0;
            return;
        }
        const double halfPowerTerm = 1.5 * ratio * perveance * sqrtQ;
        t.ip = ip;
        t.ipByVg = plateOn ? (1.5 * perveance * slope * sqrtQ + plate.perveanceSlope * qSqrtQ) * ratio : 0.0;
        t.ipByVk = plateOn ? -(vpk * plate.perveanceSlope * qSqrtQ + (total - ip)) * inverseD -
                                 (slope + 1.0) * halfPowerTerm
                           : 0.0;
        t.ipByVp = plateOn ? (total - ip) * inverseD + halfPowerTerm : 0.0;
    }
};

} // namespace Pyravin
