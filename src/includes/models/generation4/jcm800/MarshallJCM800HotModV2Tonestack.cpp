#include "models/generation4/jcm800/MarshallJCM800HotModV2Tonestack.h"

#include "models/generation4/jcm800/MarshallJCM800HotModV2Data.h"

namespace Pyravin
{

namespace
{
/** The pot clamp, in single precision; a NaN position ends at the upper limit. */
float clampPosition(float x) noexcept
{
    const float y = x < 0.995f ? x : 0.995f;
    return y > 0.005f ? y : 0.005f;
}

/** Logarithmic (audio) taper: 0 -> 0, 0.5 -> 0.1538, 1 -> 1. */
float logTaper(float x) noexcept
{
    return x / (5.5f - 4.5f * x);
}
} // namespace

MarshallJCM800HotModV2Tonestack::MarshallJCM800HotModV2Tonestack(double sourceResistanceOhms,
                                                                 float sampleRate)
    : ParametricIIRFilter<double, 6, 4>(sampleRate), sourceResistance(sourceResistanceOhms)
{
    parameters[volume] = 1.0f;
    onParameterValueChange();
}

void MarshallJCM800HotModV2Tonestack::onParameterValueChange() noexcept
{
    using namespace MarshallJCM800HotModV2TonestackData;

    const double tb = clampPosition(logTaper(parameters[bass]));
    const double tv = clampPosition(logTaper(parameters[volume]));
    const double xm = clampPosition(parameters[middle]);
    const double xt = clampPosition(parameters[treble]);

    const double c1 = trebleCapacitor;
    const double c2 = bassCapacitor;
    const double c3 = middleCapacitor;
    const double r1 = slopeResistor;
    const double e = sourceResistance;

    const double m = middlePot * xm;                        // middle wiper to ground
    const double l = middlePot * (1.0 - xm) + bassPot * tb; // bass pot and middle upper leg
    const double a = treblePot * (1.0 - xt);                // treble top to wiper
    const double b = treblePot * xt;                        // treble wiper to bottom
    const double bigU = volumePot * (1.0 - tv);             // volume top to wiper
    const double u = volumePot * tv;                        // volume wiper to ground

    const double ab = a + b;
    const double me = m + e;
    const double c23 = c2 + c3;
    const double c12 = c1 + c2;
    const double c123 = c1 + c2 + c3;
    const double blm = b + l + m;

    // Open-circuit determinant D0 = 1 + d1 s + d2 s^2 + d3 s^3 of the stack with its output W unloaded.
    const double d1 = c1 * ab + c12 * l + c123 * me + c23 * r1;
    const double d2 = c1 * c23 * ab * me + c1 * c2 * ab * l + c12 * c3 * l * me + c1 * c23 * r1 * (ab + me) +
                      (c1 * c2 + c1 * c3 + c2 * c3) * r1 * l;
    const double d3 = c1 * c2 * c3 * l * (ab * me + r1 * (ab + me));

    // Output impedance seen into W, Nth / D0.
    const double h0 = blm;
    const double h1 = c1 * a * blm + c23 * m * b + c2 * l * b + c3 * l * m + c123 * e * blm + c23 * r1 * blm;
    const double h2 = c1 * c23 * (m * a * b + e * (a * b + m * b + m * a + l * a)) + c1 * c2 * l * a * b +
                      c2 * c3 * l * m * b + c1 * c3 * l * m * a + c12 * c3 * e * l * (b + m) +
                      c1 * c23 * r1 * (a + e) * blm + c2 * c3 * r1 * l * (b + m);
    const double h3 =
        c1 * c2 * c3 * l * (m * a * b + e * (a * b + m * b + m * a) + r1 * (a * b + m * a + e * b + e * m));

    // Open-circuit transfer numerator Nst, V(W)/V(in) = Nst / D0.
    const double g1 = c1 * b + c123 * m + c12 * l;
    const double g2 = c1 * c23 * m * ab + c1 * c2 * l * ab + c12 * c3 * l * m + c1 * c23 * r1 * blm;
    const double g3 = c1 * c2 * c3 * l * (m * ab + r1 * (b + m));

    const double d0Poly[4] = {1.0, d1, d2, d3};
    const double nth[4] = {h0, h1, h2, h3};
    const double nst[4] = {0.0, g1, g2, g3};
    const double* nl = loadNumerator;
    const double* dl = loadDenominator;

    // Volume pot and load: numerator = u Nst NL; denominator = D0 [U u DL + (U + u) NL] + Nth [u DL + NL].
    double loadedVolume[4], loadedWiper[4];
    for (int k = 0; k < 4; ++k)
    {
        loadedVolume[k] = bigU * u * dl[k] + (bigU + u) * nl[k];
        loadedWiper[k] = u * dl[k] + nl[k];
    }

    for (int k = 0; k <= 6; ++k)
    {
        analogA[k] = 0.0;
        analogB[k] = 0.0;
    }
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            analogB[i + j] += u * nst[i] * nl[j];
            analogA[i + j] += d0Poly[i] * loadedVolume[j] + nth[i] * loadedWiper[j];
        }
    }
    analogB[0] = 0.0;
    updateDigitalCoefficients();
}

} // namespace Pyravin
