/*
 * Turns the four knob positions into the seven resistances of the tone stack, evaluates the
 * numerator and denominator polynomials at them, and derives the digital filter from the result,
 * once at construction and again on each parameter change.
 */
#include "models/generation4/vudave/VudaveDuzederVolumeTonestack.h"

#include "models/generation4/vudave/VudaveDuzederTonestackData.h"

namespace Pyravin
{

VudaveDuzederVolumeTonestack::VudaveDuzederVolumeTonestack(double sourceResistanceOhms,
                                                           double volumeSeriesResistanceOhms,
                                                           float sampleRate)
    : ParametricIIRFilter<double, 5, 4>(sampleRate), sourceResistance(sourceResistanceOhms),
      volumeSeriesResistance(volumeSeriesResistanceOhms)
{
    onParameterValueChange();
}

void VudaveDuzederVolumeTonestack::onParameterValueChange() noexcept
{
    using namespace VudaveDuzederTonestackPolynomial;
    const Positions p = positions(parameters[0], parameters[1], parameters[2], parameters[3]);
    // The order is fixed, as the polynomial tables get the legs by position. At p.v = 0.25 the
    // volume legs are 117500 and 352500 ohm plus the series resistor.
    const double legs[7] = {sourceResistance,
                            1000000.0 * p.b,
                            22000.0 * p.m,
                            220000.0 * p.t,
                            220000.0 * (1.0 - p.t),
                            470000.0 * p.v,
                            470000.0 * (1.0 - p.v) + volumeSeriesResistance};
    evaluate(VudaveDuzederTonestackData::volumeChannelDenominator, legs, analogA);
    evaluate(VudaveDuzederTonestackData::volumeChannelNumerator, legs, analogB);
    updateDigitalCoefficients();
}

} // namespace Pyravin
