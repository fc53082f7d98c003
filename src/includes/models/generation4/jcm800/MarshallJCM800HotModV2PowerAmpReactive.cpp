/*
 * Turns the presence position and the loudspeaker's component values into the numerator and
 * denominator of an eighth-order analog filter. The loudspeaker impedance is first reduced to two
 * degree-4 polynomials, q and p. Tables chosen by the output tap then say how these combine with
 * the resistances, and the base class converts the result to digital coefficients. The constructor
 * runs the same path once, so the filter has coefficients before any parameter changes.
 */
#include "models/generation4/jcm800/MarshallJCM800HotModV2PowerAmpReactive.h"

#include "models/generation4/jcm800/MarshallJCM800HotModV2Data.h"

#include <iterator>

namespace Pyravin
{

namespace
{
using namespace MarshallJCM800HotModV2PowerAmpData;

/** c = a * b for polynomials of degree da and db (ascending powers). */
void multiply(const double* a, int da, const double* b, int db, double* c) noexcept
{
    // c needs da + db + 1 elements and must not overlap a or b, since it is cleared first.
    // Example: (1 + 2s)(3 + 4s) gives 3, 10, 8.
    for (int k = 0; k <= da + db; ++k)
        c[k] = 0.0;
    for (int i = 0; i <= da; ++i)
        for (int j = 0; j <= db; ++j)
            c[i + j] += a[i] * b[j];
}

/**
    Sum over the rows of multiplier * F(s) * factor(s): the rows of each factor are summed
    first (degree 4), then multiplied once by their factor.
*/
template <std::size_t N>
void sumRows(const Row (&rows)[N], const double* q, const double* p, double rsValue, double rpresValue,
             double rxValue, double* out) noexcept
{
    double fq[5] = {}, fp[5] = {};
    for (const Row& row : rows)
    {
        // The multiplier is a set of bits: a row with rs and rx set is scaled by rsValue *
        // rxValue, one with no bits by 1.
        double multiplier = 1.0;
        if (row.multiplier & rs)
            multiplier *= rsValue;
        if (row.multiplier & rpres)
            multiplier *= rpresValue;
        if (row.multiplier & rx)
            multiplier *= rxValue;
        double* f = row.factor == factorQ ? fq : fp;
        for (int k = 0; k < 5; ++k)
            f[k] += multiplier * row.s[k];
    }
    double byQ[9], byP[9];
    multiply(fq, 4, q, 4, byQ);
    multiply(fp, 4, p, 4, byP);
    for (int k = 0; k < 9; ++k)
        out[k] = byQ[k] + byP[k];
}
} // namespace

MarshallJCM800HotModV2PowerAmpReactive::MarshallJCM800HotModV2PowerAmpReactive(double sourceResistanceOhms,
                                                                               OutputTap::Value tap,
                                                                               float sampleRate)
    : PowerAmpFilter<double, 8, 1>(sourceResistanceOhms, tap, sampleRate)
{
    onParameterValueChange();
}

void MarshallJCM800HotModV2PowerAmpReactive::onParameterValueChange() noexcept
{
    // A NaN position fails the comparison and becomes 0.995. The limits keep rpres between 0.005
    // and 0.995 of presencePot, so it never reaches zero.
    float position = parameters[0] < 0.995f ? parameters[0] : 0.995f;
    position = position > 0.005f ? position : 0.005f;
    const double rpres = (1.0 - static_cast<double>(position)) * presencePot;

    // Any other tap keeps its present coefficients.
    if (outputTap != OutputTap::GridDrive && outputTap != OutputTap::Speaker)
        return;

    // Loudspeaker impedance Zs = Zn / Zd: the common denominator of the three parallel branches.
    const SpeakerReactiveLoad& z = load;
    const double branch1[2] = {z.R2, z.L1};                     // R2 + s L1
    const double branch2[3] = {z.R3, z.L2, z.R3 * z.L2 * z.C1}; // R3 + s L2 + s^2 R3 L2 C1
    const double branch3[2] = {z.R4, z.L3};                     // R4 + s L3
    double b12[4] = {}, zd[5] = {};
    multiply(branch1, 1, branch2, 2, b12);
    multiply(b12, 3, branch3, 1, zd);

    // The zeros matter for term2: multiply leaves its element 4 untouched, yet the sum below reads
    // it.
    double b23[4] = {}, b13[3] = {}, term1[5] = {}, term2[5] = {}, term3[5] = {}; // term2 has degree 3
    multiply(branch2, 2, branch3, 1, b23);
    multiply(branch1, 1, branch3, 1, b13);
    const double r2l1[2] = {0.0, z.R2 * z.L1};
    const double r3l2[2] = {0.0, z.R3 * z.L2};
    const double r4l3[2] = {0.0, z.R4 * z.L3};
    multiply(r2l1, 1, b23, 3, term1);
    multiply(r3l2, 1, b13, 2, term2);
    multiply(r4l3, 1, b12, 3, term3);

    double zn[5], q[5], p[5];
    for (int k = 0; k < 5; ++k)
    {
        zn[k] = z.R1 * zd[k] + term1[k] + term2[k] + term3[k];
        // p / q is RP in parallel with Zs / turnsRatioSquared, the loudspeaker as seen from the
        // primary.
        q[k] = zn[k] + turnsRatioSquared * z.RP * zd[k];
        p[k] = z.RP * zn[k];
    }

    if (outputTap == OutputTap::Speaker)
    {
        sumRows(speakerNumerator, q, p, sourceResistance, rpres, z.RX, analogB);
        sumRows(speakerDenominator, q, p, sourceResistance, rpres, z.RX, analogA);
    }
    else
    {
        sumRows(gridDriveNumerator, q, p, sourceResistance, rpres, z.RX, analogB);
        sumRows(gridDriveDenominator, q, p, sourceResistance, rpres, z.RX, analogA);
    }
    updateDigitalCoefficients();
}

} // namespace Pyravin
