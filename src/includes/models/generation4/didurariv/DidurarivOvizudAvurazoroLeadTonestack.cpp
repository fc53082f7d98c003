/*
 * Derives analog transfer-function coefficients for two filters and leaves their conversion to
 * digital form to the base class. The lead filter turns its control positions into branch
 * resistances, builds the network's nodal admittance matrix from them and reads denominator and
 * numerator off two determinants that are polynomials in s. The clean filter is a fixed
 * fifth-order low-pass. In both, the constructor and each parameter change run the same path,
 * which must fill analogA and analogB before updateDigitalCoefficients(). Index k of either array
 * is the coefficient of s to the power k.
 */
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroLeadTonestack.h"

#include "models/generation4/PolynomialMatrixDeterminant.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTapers.h"

#include <cmath>
#include <numbers>

namespace Pyravin
{

namespace
{
constexpr double trebleCapacitor = 500e-12;
constexpr double bassCapacitor = 47e-9;
constexpr double middleCapacitor = 22e-9;
constexpr double couplingCapacitor = 47e-9;
constexpr double slopeResistor = 47000.01;
constexpr double loadResistor = 1100000.0;

enum Node
{
    input,
    trebleTop,
    trebleWiper,
    bassTop,
    slopeNode,
    middleWiper,
    volumeWiper,
    output,
    numNodes
};
constexpr int ground = -1;
} // namespace

DidurarivOvizudAvurazoroLeadTonestack::DidurarivOvizudAvurazoroLeadTonestack(double sourceResistanceOhms,
                                                                             float sampleRate)
    : ParametricIIRFilter<double, 4, 4>(sampleRate), sourceResistance(sourceResistanceOhms)
{
    // Has to follow the initializers, because branches() reads both the base class's parameters
    // and sourceResistance.
    onParameterValueChange();
}

DidurarivOvizudAvurazoroLeadTonestack::Branches
DidurarivOvizudAvurazoroLeadTonestack::branches() const noexcept
{
    using namespace DidurarivOvizudAvurazoroTapers;
    const double bass = volumeTaper(parameters[0]);
    // The legs computed from these positions are later inverted to conductances, so none may reach
    // zero; a treble of exactly 0 or 1 would zero one of its two legs.
    const double middle = limitPosition(parameters[1]);
    const double treble = limitPosition(parameters[2]);
    const double volume = volumeTaper(parameters[3]);
    // This leg is paralleled with 1 megohm below: at a tapered volume of 1, 500k beside 1M gives
    // about 333.3k, and the series branch falls to 470k.
    const double volumeLowerLeg = volume * 500000.0;
    return {sourceResistance,
            (1.0 - treble) * 250000.0,
            treble * 250000.0,
            bass * 1000000.0 + (1.0 - middle) * 25000.0,
            middle * 25000.0,
            (1.0 - volume) * 500000.0 + 470000.0,
            (volumeLowerLeg * 1000000.0) / (volumeLowerLeg + 1000000.0)};
}

namespace
{
/** The network's polynomials for a source resistance above 0 (the source as its Norton equivalent). */
void networkPolynomials(const DidurarivOvizudAvurazoroLeadTonestack::Branches& r, double source,
                        double (&a)[5], double (&b)[5]) noexcept
{
    // Entries are at most linear in s (conductance plus s times capacitance), and four capacitors
    // limit the determinant to degree 4.
    PolynomialMatrixDeterminant<numNodes, 1, 4> network;
    network.stamp(input, ground, 1.0 / source);
    network.stamp(input, trebleTop, 0.0, trebleCapacitor);
    network.stamp(trebleTop, trebleWiper, 1.0 / r.trebleUpper);
    network.stamp(trebleWiper, bassTop, 1.0 / r.trebleLower);
    network.stamp(input, slopeNode, 1.0 / slopeResistor);
    network.stamp(slopeNode, bassTop, 0.0, bassCapacitor);
    network.stamp(slopeNode, middleWiper, 0.0, middleCapacitor);
    network.stamp(bassTop, middleWiper, 1.0 / r.bassAndMiddleUpper);
    network.stamp(middleWiper, ground, 1.0 / r.middleLower);
    network.stamp(trebleWiper, volumeWiper, 1.0 / r.volumeSeries);
    network.stamp(volumeWiper, ground, 1.0 / r.volumeLower);
    network.stamp(volumeWiper, output, 0.0, couplingCapacitor);
    network.stamp(output, ground, 1.0 / loadResistor);

    // The product of the nine branch resistances turns the admittance determinant into the tree sum.
    const double scale = source * r.trebleUpper * r.trebleLower * r.bassAndMiddleUpper * r.middleLower *
                         r.volumeSeries * r.volumeLower * slopeResistor * loadResistor;
    double d[5];
    network.determinant(d);

    // Cramer's rule for the output node: the source's Norton current enters the input node.
    for (int row = 0; row < numNodes; ++row)
        for (int k = 0; k <= 1; ++k)
            network.entries[row][output][k] = 0.0;
    // One volt behind the source resistance is a current of 1/source. Overwriting the output
    // column destroys the admittance matrix, so d has to be computed before this.
    network.entries[input][output][0] = 1.0 / source;
    double n[5];
    network.determinant(n);
    for (int k = 0; k <= 4; ++k)
    {
        // The common scale cancels in b/a, but the extrapolation to 0 ohm depends on it: unscaled
        // coefficients contain 1/source and are not affine in it.
        a[k] = scale * d[k];
        b[k] = scale * n[k];
    }
}
} // namespace

void DidurarivOvizudAvurazoroLeadTonestack::onParameterValueChange() noexcept
{
    const Branches r = branches();
    double a[5], b[5];
    if (r.source > 0.0)
    {
        networkPolynomials(r, r.source, a, b);
    }
    else
    {
        // An ideal source: every coefficient is affine in the source resistance (it occurs at most once
        // in each tree), so its value at 0 follows from the values at 1 and 2 ohm.
        double a2[5], b2[5];
        networkPolynomials(r, 1.0, a, b);
        networkPolynomials(r, 2.0, a2, b2);
        for (int k = 0; k <= 4; ++k)
        {
            // A line through the values at 1 and 2 ohm, read at 0: 5 + 3R gives 8 and 11, and 2 *
            // 8 - 11 = 5.
            a[k] = 2.0 * a[k] - a2[k];
            b[k] = 2.0 * b[k] - b2[k];
        }
    }
    for (int k = 0; k <= 4; ++k)
    {
        analogA[k] = a[k];
        analogB[k] = b[k];
    }
    // Every path from input to output crosses one of the three tone capacitors and then the
    // coupling capacitor, so the numerator starts at s squared; this clears rounding residue from
    // the two lowest terms.
    analogB[0] = 0.0;
    analogB[1] = 0.0;
    updateDigitalCoefficients();
}

DidurarivOvizudAvurazoroCleanTonestack::DidurarivOvizudAvurazoroCleanTonestack(double sourceResistanceOhms,
                                                                               float sampleRate)
    : ParametricIIRFilter<double, 5, 4>(sampleRate), sourceResistance(sourceResistanceOhms)
{
    onParameterValueChange();
}

void DidurarivOvizudAvurazoroCleanTonestack::onParameterValueChange() noexcept
{
    // (s/w)^5 + 3.236 (s/w)^4 + 5.236 (s/w)^3 + 5.236 (s/w)^2 + 3.236 (s/w) + 1, w = 2 pi 20 kHz.
    constexpr double butterworth[6] = {1.0, 3.2360679775, 5.2360679775, 5.2360679775, 3.2360679775, 1.0};
    const double w = 2.0 * std::numbers::pi * 20000.0;
    double power = 1.0;
    for (int k = 0; k <= 5; ++k)
    {
        // power is w to the minus k, which moves the normalized polynomial to the 20 kHz corner:
        // coefficient 1 becomes 3.236 / 125664, about 2.575e-5. With both constant terms at 1, the
        // gain at DC is 1.
        analogA[k] = butterworth[k] * power;
        analogB[k] = k == 0 ? 1.0 : 0.0;
        power /= w;
    }
    updateDigitalCoefficients();
}

} // namespace Pyravin
