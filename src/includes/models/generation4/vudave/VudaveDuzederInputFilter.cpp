/*
 * Sets the third-order analog coefficients once, at construction, then converts them to digital
 * form.
 */
#include "models/generation4/vudave/VudaveDuzederInputFilter.h"

namespace Pyravin
{

VudaveDuzederInputFilter::VudaveDuzederInputFilter(double sourceResistanceOhms, float sampleRate)
    : IIRFilter<double, 3>(sampleRate), sourceResistance(sourceResistanceOhms)
{
    // Source resistance enters the denominator alone: rs = 10000 raises analogA[1] from about
    // 5846.01 to 5894.07.
    const double rs = sourceResistance;
    analogA[0] = 218452.7272727273;
    analogA[1] = 5846.012670575858 + 0.00480596 * rs;
    analogA[2] = 22.554467753563348 + 2.28811587526688e-05 * rs;
    analogA[3] = 1.693830768e-05 + 3.204152707680001e-09 * rs;
    analogB[0] = 0.0;
    analogB[1] = 4805.960000000001;
    analogB[2] = 22.40660447744;
    analogB[3] = 1.9584e-06;
    updateDigitalCoefficients();
}

} // namespace Pyravin
