/*
 * Maps the bass, mid and treble positions to five leg resistances and evaluates the analog
 * numerator and denominator polynomials in them, once at construction and again on each parameter
 * change.
 */
#include "models/generation4/vudave/VudaveDuzederCh1Tonestack.h"

#include "models/generation4/vudave/VudaveDuzederTonestackData.h"

namespace Pyravin
{

VudaveDuzederCh1Tonestack::VudaveDuzederCh1Tonestack(double sourceResistanceOhms, float sampleRate)
    : ParametricIIRFilter<double, 5, 3>(sampleRate), sourceResistance(sourceResistanceOhms)
{
    onParameterValueChange();
}

void VudaveDuzederCh1Tonestack::onParameterValueChange() noexcept
{
    using namespace VudaveDuzederTonestackPolynomial;
    const Positions p = positions(parameters[0], parameters[1], parameters[2], 0.5f);
    // The two treble legs sum to 220 kohm: p.t = 0.25 gives 55000 and 165000 ohm.
    const double legs[5] = {sourceResistance, 1000000.0 * p.b, 22000.0 * p.m, 220000.0 * p.t,
                            220000.0 * (1.0 - p.t)};
    evaluate(VudaveDuzederTonestackData::channel1Denominator, legs, analogA);
    evaluate(VudaveDuzederTonestackData::channel1Numerator, legs, analogB);
    updateDigitalCoefficients();
}

} // namespace Pyravin
