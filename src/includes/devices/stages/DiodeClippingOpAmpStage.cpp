/*
 * Solves the clipping stage one sample at a time and keeps the capacitor histories that link the
 * samples. Both process overloads enter processFrom, which falls back to processByNewton for
 * samples its curve cannot serve. That method finds C1's voltage, predicts the output, refines it
 * with the selected solver, turns to solveBracketed if that fails, and then advances the
 * histories. Changes of rate or gain resistor must pass through updateDerivedValues, since the
 * conductances and the curve depend on them.
 */
#include "devices/stages/DiodeClippingOpAmpStage.h"

#include "devices/diodes/ShockleyAntiparallelDiodesCurrentModel.h"
#include "devices/diodes/ShockleyDiodePairs.h"

#include <cmath>
#include <typeinfo>

namespace Pyravin
{

namespace
{
constexpr int maxNewtonUpdates = 100;
constexpr double tolerance = 1e-6;
// The bracket width doubles from 1 V and a double overflows after 1024 doublings, so the search
// cannot run out of steps before it runs out of range.
constexpr int maxBracketSteps = 1100; // wide enough for any finite bracket search
} // namespace

// The exact type is compared, so a class derived from the Shockley model still goes through its
// own virtual functions. The model is held by reference and must outlive the stage.
DiodeClippingOpAmpStage::DiodeClippingOpAmpStage(AntiparallelDiodesCurrentModel& model, double gainResistor,
                                                 double resistor, double capacitor1, double capacitor2,
                                                 double sampleRate) noexcept
    : model(model), solver(&DiodeClippingOpAmpStage::solveSymmetric), gainResistor(gainResistor),
      gainConductance(1.0 / gainResistor), resistor(resistor), conductance(1.0 / resistor),
      capacitor1(capacitor1), capacitor2(capacitor2), sampleRate(sampleRate),
      shockleyParameters(
          typeid(model) == typeid(ShockleyAntiparallelDiodesCurrentModel) ? model.getParameters() : nullptr)
{
    updateDerivedValues();
}

void DiodeClippingOpAmpStage::updateDerivedValues() noexcept
{
    // A capacitor acts as a conductance of 2 fs C: 47 nF at 48 kHz gives 0.004512 S.
    g1 = 2.0 * sampleRate * capacitor1;
    g2 = 2.0 * sampleRate * capacitor2;
    inverseG1PlusConductance = 1.0 / (g1 + conductance);
    if (shockleyParameters != nullptr)
        curve.build(*shockleyParameters, gainConductance + g2);
}

void DiodeClippingOpAmpStage::setSampleRate(double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    tabulatedStateKept = false; // C2's history current stays; its split by the old 2 fs C2 does not
    updateDerivedValues();
}

void DiodeClippingOpAmpStage::setGainResistor(double newGainResistor) noexcept
{
    gainResistor = newGainResistor;
    gainConductance = 1.0 / newGainResistor;
    // The kept tabulated state stays valid here, as it depends on C2 and the rate but not on the
    // gain resistor.
    updateDerivedValues();
}

void DiodeClippingOpAmpStage::resetMemory() noexcept
{
    vC1Prev = xPrev = yPrev = iC2 = iC1 = yPrev2 = 0.0;
    tabulatedStateKept = false;
}

inline double DiodeClippingOpAmpStage::feedbackCurrent(double vC1, double x, double y,
                                                       double& derivative) const noexcept
{
    double current, byVi, byVo;
    if (shockleyParameters != nullptr)
        ShockleyDiodePairs::symmetric(*shockleyParameters, x, y, current, byVi, byVo);
    else
        model.calculateSymmetricCurrentAndDerivatives(x, y, current, byVi, byVo);
    derivative = g2 + byVo + gainConductance;
    // Current through the feedback branches minus the current through R, which is zero at the
    // solution. C2's part uses the previous voltage across the feedback and its history current.
    return (y - x) * gainConductance + g2 * ((y - x) - (yPrev - xPrev)) - iC2 + current -
           (x - vC1) * conductance;
}

bool DiodeClippingOpAmpStage::solveSymmetric(double vC1, double x, double& y) noexcept
{
    for (int update = 0; update < maxNewtonUpdates; ++update)
    {
        double derivative;
        const double f = feedbackCurrent(vC1, x, y, derivative);
        const double step = f / derivative;
        y -= step;
        // The negated comparison also ends the loop on NaN, which is then reported as not settled.
        if (!(std::abs(step) > tolerance))
            return !std::isnan(step);
    }
    return false;
}

void DiodeClippingOpAmpStage::solveBracketed(double vC1, double x, double& y) noexcept
{
    // The feedback current F(y) is strictly increasing: widen a bracket around the
    // input, where the diodes leave the output, then keep Newton inside it.
    double derivative;
    // If the root lies 4 V below x, low goes to x - 1, x - 3 and x - 7 while high follows to x -
    // 3. Once the first loop has moved, high has a positive current, so the second loop stops at
    // once.
    double low = x, high = x;
    double width = 1.0;
    int steps = 0;
    while (feedbackCurrent(vC1, x, low, derivative) > 0.0 && steps++ < maxBracketSteps)
    {
        high = low;
        low -= width;
        width *= 2.0;
    }
    width = 1.0;
    while (feedbackCurrent(vC1, x, high, derivative) < 0.0 && steps++ < maxBracketSteps)
    {
        low = high;
        high += width;
        width *= 2.0;
    }

    y = 0.5 * (low + high);
    for (int update = 0; update < maxBracketSteps; ++update)
    {
        const double f = feedbackCurrent(vC1, x, y, derivative);
        if (f > 0.0)
            high = y;
        else
            low = y;
        double next = y - f / derivative;
        // A Newton step that leaves the bracket, or is NaN, is replaced by the midpoint, so the
        // root stays enclosed.
        if (!(next > low && next < high))
            next = 0.5 * (low + high);
        const double step = y - next;
        y = next;
        if (!(std::abs(step) > tolerance * 1e-3) || high - low <= tolerance * 1e-3)
            return;
    }
}

double DiodeClippingOpAmpStage::processByNewton(double x) noexcept
{
    // This method advances only the plain members, so the tabulated loop must derive its own form
    // from them again.
    tabulatedStateKept = false;
    if (!std::isfinite(x))
    {
        resetMemory();
        return 0.0;
    }

    // The ideal op-amp holds the inverting input at x, so C1's voltage does not depend on y and
    // can be found first.
    const double vC1 = (g1 * vC1Prev + x * conductance + iC1) * inverseG1PlusConductance;
    // Continues the line through the last two outputs: 1.0 then 1.2 predicts 1.4.
    double y = 2.0 * yPrev - yPrev2;
    const bool settled = solver == &DiodeClippingOpAmpStage::solveSymmetric ? solveSymmetric(vC1, x, y)
                                                                            : (this->*solver)(vC1, x, y);
    if (!settled)
        solveBracketed(vC1, x, y);

    if (!std::isfinite(y))
    {
        resetMemory();
        return 0.0;
    }

    // Both history currents need the previous voltages, so they are updated before those are
    // overwritten; likewise yPrev2 takes yPrev before it changes.
    iC2 = g2 * ((y - x) - (yPrev - xPrev)) - iC2;
    iC1 = g1 * (vC1 - vC1Prev) - iC1;
    yPrev2 = yPrev;
    vC1Prev = vC1;
    xPrev = x;
    yPrev = y;
    return y;
}

double DiodeClippingOpAmpStage::process(double x) noexcept
{
    double y;
    processFrom([x](int) { return x; }, &y, 1);
    return y;
}

void DiodeClippingOpAmpStage::process(const double* in, double* out, int numSamples) noexcept
{
    // Working in place is possible because each input is read before its output is written, and a
    // repeated chunk uses its saved inputs.
    processFrom([in](int i) { return in[i]; }, out, numSamples);
}

} // namespace Pyravin
