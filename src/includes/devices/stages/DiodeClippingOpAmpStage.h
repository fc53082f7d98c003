#pragma once

#include "devices/diodes/AntiparallelDiodesCurrentModel.h"
#include "devices/diodes/ShockleyDiodeCurrentModelParameters.h"

namespace Pyravin
{

/**
    Non-inverting op-amp stage with antiparallel clipping diodes in its feedback loop,
    as in the overdrive pedals: the gain resistor, a feedback capacitor C2 and the
    diode pair sit between the output and the inverting input, and R in series with C1
    leads from the inverting input to ground. The op-amp is ideal, so the inverting
    input follows the input voltage. Both capacitors are discretised with the
    trapezoidal rule (companion current i[n] = 2 fs C (u[n] - u[n-1]) - i[n-1]), and
    the output voltage is solved per sample with Newton's method from a linear
    prediction of the last two outputs.

    The feedback current is strictly increasing in the output voltage, so when Newton's
    100 iterations do not settle (a large step of the input from rest walks along the
    diode exponential 1/k volts per iteration) the stage finishes with a bracketed,
    bisection-safeguarded Newton search instead of emitting the last iterate.
*/
class DiodeClippingOpAmpStage
{
public:
    /** A Newton routine: solves for the output y from the start value in y; true when it settled. */
    using Solver = bool (DiodeClippingOpAmpStage::*)(double vC1, double x, double& y) noexcept;

    DiodeClippingOpAmpStage(AntiparallelDiodesCurrentModel& model, double gainResistor, double resistor,
                            double capacitor1, double capacitor2, double sampleRate) noexcept;

    /** Keeps the state, so that the change is heard from the next sample without a reset. */
    void setSampleRate(double sampleRate) noexcept;
    void setGainResistor(double gainResistor) noexcept;
    void resetMemory() noexcept;

    /**
        One sample. A non-finite input or solution returns the idle output 0 and
        resets the state, so the next sample starts from rest.
    */
    double process(double x) noexcept;

    /** Newton iteration on the symmetric diode pair, at most 100 updates, tolerance 1e-6 V. */
    bool solveSymmetric(double vC1, double x, double& y) noexcept;

private:
    double feedbackCurrent(double vC1, double x, double y, double& derivative) const noexcept;
    void solveBracketed(double vC1, double x, double& y) noexcept;
    void updateDerivedValues() noexcept;

    AntiparallelDiodesCurrentModel& model;
    Solver solver;
    double gainResistor, gainConductance;
    double resistor, conductance;
    double capacitor1; // in series with R to ground (F)
    double capacitor2; // feedback (F)
    double sampleRate;

    double vC1Prev = 0.0; // voltage across C1
    double xPrev = 0.0;
    double yPrev = 0.0;
    double iC2 = 0.0;    // trapezoidal history current of C2
    double iC1 = 0.0;    // trapezoidal history current of C1
    double yPrev2 = 0.0; // output two samples back

    double g1 = 0.0; // 2 fs C1
    double g2 = 0.0; // 2 fs C2
    double inverseG1PlusConductance = 0.0;

    /** The pair's record when the model is the framework's Shockley pair, whose formula is then inlined. */
    const ShockleyDiodeCurrentModelParameters* shockleyParameters;
};

} // namespace Pyravin
