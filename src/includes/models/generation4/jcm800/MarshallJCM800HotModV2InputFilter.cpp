#include "models/generation4/jcm800/MarshallJCM800HotModV2InputFilter.h"

#include "models/generation4/jcm800/MarshallJCM800HotModV2Data.h"

namespace Pyravin
{

MarshallJCM800HotModV2InputFilter::MarshallJCM800HotModV2InputFilter(double sourceResistance,
                                                                     float sampleRate)
    : IIRFilter<double, 2>(sampleRate)
{
    using namespace MarshallJCM800HotModV2InputFilterData;
    const double rs = sourceResistance;
    const double rin = inputResistor;
    const double rst = gridStopper;
    const double cgp = gridPlateCapacitance;
    const double rl = plateLoad;
    const double rp = plateResistance;
    const double rk = cathodeResistor;
    const double ck = cathodeCapacitor;
    const double mu = transconductance * plateResistance;

    // Nodal analysis with the triode as gm (vG - vK) + (vP - vK) / rp from plate to cathode:
    // T(s) is the stage's own determinant, M(s) its Miller term, W the input network's
    // resistance product.
    const double t0 = rp + rl + (1.0 + mu) * rk;
    const double t1 = ck * rk * (rp + rl) + cgp * rl * (rp + (1.0 + mu) * rk);
    const double t2 = cgp * ck * rk * rp * rl;
    const double m0 = rp + (1.0 + mu) * (rk + rl);
    const double m1 = ck * rk * (rp + (1.0 + mu) * rl);
    const double w = rs * rin + rst * (rs + rin);

    analogB[0] = numerator[0];
    analogB[1] = numerator[1];
    analogB[2] = numerator[2];
    analogA[0] = (rs + rin) * t0;
    analogA[1] = (rs + rin) * t1 + cgp * w * m0;
    analogA[2] = (rs + rin) * t2 + cgp * w * m1;
    updateDigitalCoefficients();
}

} // namespace Pyravin
