/*
 * Turns the tone position, level position and capacitor switch into the analog polynomials of one
 * fourth-order network, then has the base filter renew its digital coefficients. The constructor
 * stores the extra series resistance and runs the same computation once. Each run rebuilds the
 * whole set from the current parameters.
 */
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTSToneLevelCircuit.h"

#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTapers.h"

namespace Pyravin
{

DidurarivOvizudAvurazoroTSToneLevelCircuit::DidurarivOvizudAvurazoroTSToneLevelCircuit(
    double extraSeriesResistance, float sampleRate)
    : ParametricIIRFilter<double, 4, 3>(sampleRate), seriesResistance(extraSeriesResistance)
{
    // The base constructor cannot reach this override and runs before seriesResistance is set, so
    // the first computation happens here.
    onParameterValueChange();
}

void DidurarivOvizudAvurazoroTSToneLevelCircuit::onParameterValueChange() noexcept
{
    using DidurarivOvizudAvurazoroTapers::limitPosition;
    const double t = limitPosition(parameters[0]);
    const double l = limitPosition(parameters[1]);
    const double c = parameters[2] >= 0.5f ? 1.4985507246376813e-7 : 2.2e-7;
    const double r = seriesResistance + 1000.0;
    const double tt = t * (1.0 - t);
    const double ll = l * (1.0 - l);

    const double p0 = 2e8;
    const double p1 = 30209680.0 + 2000000.0 * l + 880000.0 * tt;
    const double p2 = 1021461.68 + 200096.8 * l - 200000.0 * l * l + 132880.0 * tt + 8800.0 * l * tt;
    const double p3 = 49.368 + 9.68 * ll + 4488.0 * tt + 880.0 * ll * tt;
    const double q0 = 20000.0;
    const double q1 = 3064.968 + 200.0 * l + 44.0 * t - 88.0 * t * t;
    const double q2 = 108.790168 + 20.44968 * l - 20.0 * l * l + 6.644 * t - 13.288 * t * t + 0.44 * l * t -
                      0.88 * l * t * t;
    const double q3 =
        0.2293368 + 0.044968 * ll + 0.2244 * t - 0.4488 * t * t + 0.044 * ll * (t - 2.0 * t * t);

    // Denominator (1 + s r c) P(s) + r Q(s), with index k holding the factor of s^k, so the r c
    // terms take p from one index lower.
    analogA[0] = p0 + r * q0;
    analogA[1] = p1 + r * q1 + r * c * p0;
    analogA[2] = p2 + r * q2 + r * c * p1;
    analogA[3] = p3 + r * q3 + r * c * p2;
    analogA[4] = r * c * p3;
    // Without a constant term the network passes no DC. Both nonzero terms scale with l, whose
    // lower limit of 0.005 leaves analogB[2] at about 5100, so level 0 does not mute.
    analogB[0] = 0.0;
    analogB[1] = 0.0;
    analogB[2] = 1020000.0 * l;
    analogB[3] = l * (49.368 + 4712.4 * t - 4488.0 * t * t);
    analogB[4] = 0.0;
    updateDigitalCoefficients();
}

} // namespace Pyravin
