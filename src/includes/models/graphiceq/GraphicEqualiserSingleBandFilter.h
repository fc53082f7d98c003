#pragma once

#include "pyravin_dsp/filters/ParametricIIRFilter.h"

namespace Pyravin
{

/** The slider travel the graphic equalisers use: 0.01 to 0.99, in single precision, so that no leg
    of a pot is ever 0 ohm; a NaN gives 0.99. */
inline float clampSliderPosition(float value) noexcept
{
    const float upper = value < 0.99f ? value : 0.99f;
    return upper > 0.01f ? upper : 0.01f;
}

/**
    One slider band of an analog graphic equaliser: a linear slider pot Rpot between the stage's two
    resistors Ra, whose wiper goes to ground through C1 in series with a gyrator (a simulated
    inductor: R and the capacitor C2, loaded by Rb; Rs shunts C2). With Ru = x Rpot and
    Rl = (1 - x) Rpot the two legs of the pot at position x,

        Zp = Rs / (1 + s Rs C2),   Zg = Rb (Zp + R) / (Zp + Rb),   Z = 1 / (s C1) + Zg,
        H  = (Rpot Z + Ru (Rl + Ra)) / (Rpot Z + Rl (Ru + Ra)),

    stored as second-order polynomials (both sides multiplied by s C1 (Rs + Rb + s Rs C2 Rb)). The
    band is a peaking section at 1 / (2 pi sqrt(R Rb C1 C2)); with C2 shorted (Rs = 1 mohm, C2 = 1 F)
    it is a first-order high shelf. H(x) = 1 / H(1 - x), flat at x = 0.5. Parameter 0 is the
    slider, 0 to 1, clamped to 0.01..0.99 in single precision (a NaN acts as 0.99).
*/
template <typename Family>
class GraphicEqualiserSingleBandFilter : public ParametricIIRFilter<double, 2, 1>
{
public:
    static constexpr double shortedShunt = 0.001; // ohm
    static constexpr double openShunt = 1e9;      // ohm

    GraphicEqualiserSingleBandFilter(double resistor, double capacitor1, double capacitor2, bool shorted,
                                     float sampleRate)
        : ParametricIIRFilter<double, 2, 1>(sampleRate), R(resistor), Rs(shorted ? shortedShunt : openShunt),
          C1(capacitor1), C2(capacitor2)
    {
        parameters[0] = 0.5f;
        onParameterValueChange();
    }

    using ParametricIIRFilter<double, 2, 1>::onParameterValueChange;

    void onParameterValueChange() noexcept override
    {
        constexpr double Rpot = Family::potentiometer;
        constexpr double Ra = Family::stageResistor;
        constexpr double Rb = Family::gyratorLoad;

        const double x = clampSliderPosition(parameters[0]);
        const double Ru = x * Rpot;
        const double Rl = (1.0 - x) * Rpot;

        const double Q0 = Rs + Rb;
        const double Q1 = Rb * (Rs * C1 + Rs * C2 + R * C1);
        const double Q2 = Rb * Rs * C1 * C2 * R;
        const double W1 = C1 * (Rs + Rb);
        const double W2 = C1 * Rs * C2 * Rb;

        analogA[0] = Rpot * Q0;
        analogA[1] = Rpot * Q1 + Rl * (Ru + Ra) * W1;
        analogA[2] = Rpot * Q2 + Rl * (Ru + Ra) * W2;
        analogB[0] = Rpot * Q0;
        analogB[1] = Rpot * Q1 + Ru * (Rl + Ra) * W1;
        analogB[2] = Rpot * Q2 + Ru * (Rl + Ra) * W2;
        updateDigitalCoefficients();
    }

    double R;  // gyrator resistor, ohm
    double Rs; // shunt across the gyrator capacitor, ohm
    double C1; // series capacitor of the leg, F
    double C2; // gyrator capacitor, F
};

} // namespace Pyravin
