#include "models/generation4/didurariv/DidurarivOvizudAvurazoroPowerAmpReactive.h"

#include "models/generation4/PolynomialMatrixDeterminant.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTapers.h"

namespace Pyravin
{

namespace
{
// Fixed parts of the network (ohm, S, F, H).
constexpr double inputShunt = 781.5e3;
constexpr double inverterTransconductance = 45.52e-6;
constexpr double inverterLoad = 531.6e3;
constexpr double inverterFeedbackResistor = 1.777e6;
constexpr double inverterMillerCapacitance = 2.98e-12;
constexpr double inverterOutputCapacitance = 2e-12;
constexpr double feedbackSeries = 10.90e3;
constexpr double feedbackShunt = 6.04e3;
constexpr double sharpCapacitor = 0.984e-6;
constexpr double sharpCapResistor = 478.6;
constexpr double rumbleInductor = 0.617;
constexpr double rumbleCapacitor = 3.20e-6;
constexpr double turnsRatio = 0.04;

enum Node
{
    x,  // input
    w,  // master wiper
    fb, // feedback node X
    o,  // secondary
    ps, // foot of the "Sharp" resistor
    pm, // between Csharp and its series resistor
    g,  // grid drive (last, so that tap 2 can leave it out)
    numNodes
};
constexpr int ground = -1;
constexpr int entryDegree = 4;
constexpr int resultDegree = 12;

using Network = PolynomialMatrixDeterminant<numNodes, entryDegree, resultDegree>;
using Network6 = PolynomialMatrixDeterminant<numNodes - 1, entryDegree, resultDegree>;

/** c = a * b for polynomials of degree da and db (ascending powers). */
void multiply(const double* a, int da, const double* b, int db, double* c) noexcept
{
    for (int k = 0; k <= da + db; ++k)
        c[k] = 0.0;
    for (int i = 0; i <= da; ++i)
        for (int j = 0; j <= db; ++j)
            c[i + j] += a[i] * b[j];
}

/** Loudspeaker impedance Zs = zn / zd (degree 4 each). */
void speakerImpedance(const SpeakerReactiveLoad& z, double (&zn)[5], double (&zd)[5]) noexcept
{
    const double branch1[2] = {z.R2, z.L1};
    const double branch2[3] = {z.R3, z.L2, z.R3 * z.L2 * z.C1};
    const double branch3[2] = {z.R4, z.L3};
    double b12[4], b23[4], b13[3], term1[5], term2[4], term3[5];
    multiply(branch1, 1, branch2, 2, b12);
    multiply(b12, 3, branch3, 1, zd);
    multiply(branch2, 2, branch3, 1, b23);
    multiply(branch1, 1, branch3, 1, b13);
    const double r2l1[2] = {0.0, z.R2 * z.L1};
    const double r3l2[2] = {0.0, z.R3 * z.L2};
    const double r4l3[2] = {0.0, z.R4 * z.L3};
    multiply(r2l1, 1, b23, 3, term1);
    multiply(r3l2, 1, b13, 2, term2);
    multiply(r4l3, 1, b12, 3, term3);
    for (int k = 0; k < 5; ++k)
        zn[k] = z.R1 * zd[k] + term1[k] + (k < 4 ? term2[k] : 0.0) + term3[k];
}

/**
    The nodal matrix of the network (currents leaving each node), with row fb multiplied by the rumble
    branch's denominator 1 + s C Rru + s^2 L C and row o by the loudspeaker's numerator zn; b holds the
    right-hand side for a 1 V source behind the source resistance (tap 0) or a 1 V grid drive (tap 2).
*/
template <typename Matrix>
void buildNetwork(Matrix& m, double (&bx)[entryDegree + 1], double (&bw)[entryDegree + 1],
                  double (&bo)[entryDegree + 1], const SpeakerReactiveLoad& load, double sourceResistance,
                  const DidurarivOvizudAvurazoroPowerAmpReactive::Controls& c, bool gridDriven) noexcept
{
    double zn[5], zd[5];
    speakerImpedance(load, zn, zd);
    const int gi = gridDriven ? ground : g;

    m.stamp(x, ground, 1.0 / sourceResistance);
    m.stamp(x, ground, 1.0 / inputShunt);
    m.stamp(x, w, 1.0 / c.rmb);
    m.stamp(w, ground, 1.0 / c.rma);
    m.stamp(w, fb, 1.0 / inverterFeedbackResistor);
    m.stamp(w, gi, 0.0, inverterMillerCapacitance);
    m.stamp(fb, ground, 1.0 / feedbackShunt);
    m.stamp(fb, ps, 1.0 / c.rsh);
    m.stamp(fb, pm, 0.0, c.csharp);
    m.stamp(pm, ps, 1.0 / sharpCapResistor);
    m.stamp(ps, ground, 0.0, sharpCapacitor);
    if (!gridDriven)
    {
        m.stamp(g, ground, 1.0 / inverterLoad, inverterOutputCapacitance);
        m.add(g, w, -inverterTransconductance);
        m.add(g, fb, inverterTransconductance);
    }

    // Row fb times the rumble denominator, then the rumble branch's own s C.
    const double dr[3] = {1.0, rumbleCapacitor * c.rru, rumbleInductor * rumbleCapacitor};
    for (int column = 0; column < numNodes - (gridDriven ? 1 : 0); ++column)
    {
        double scaled[entryDegree + 1] = {};
        multiply(m.entries[fb][column], 1, dr, 2, scaled);
        for (int k = 0; k <= entryDegree; ++k)
            m.entries[fb][column][k] = scaled[k];
    }
    m.add(fb, fb, rumbleCapacitor, 1);

    // Secondary: feedback divider and n^2 RP, the loudspeaker, the valves' current RX / n per volt of drive.
    const double outputConductance = 1.0 / (turnsRatio * turnsRatio * load.RP) + 1.0 / feedbackSeries;
    for (int k = 0; k <= 4; ++k)
    {
        m.entries[o][o][k] += outputConductance * zn[k] + zd[k];
        m.entries[o][fb][k] -= zn[k] / feedbackSeries;
        m.entries[fb][o][k] -= (k <= 2 ? dr[k] : 0.0) / feedbackSeries;
    }
    m.entries[fb][fb][0] += 1.0 / feedbackSeries;
    m.entries[fb][fb][1] += dr[1] / feedbackSeries;
    m.entries[fb][fb][2] += dr[2] / feedbackSeries;

    const double valveTransconductance = load.RX / turnsRatio;
    for (double* b : {bx, bw, bo})
        for (int k = 0; k <= entryDegree; ++k)
            b[k] = 0.0;
    if (gridDriven)
    {
        bw[1] = inverterMillerCapacitance;
        for (int k = 0; k <= 4; ++k)
            bo[k] = zn[k] * valveTransconductance;
    }
    else
    {
        for (int k = 0; k <= 4; ++k)
            m.entries[o][g][k] -= zn[k] * valveTransconductance;
        bx[0] = 1.0 / sourceResistance;
    }
}

template <typename Matrix>
void replaceColumn(Matrix& m, int column, const double (&bx)[entryDegree + 1],
                   const double (&bw)[entryDegree + 1], const double (&bo)[entryDegree + 1],
                   int rows) noexcept
{
    for (int row = 0; row < rows; ++row)
        for (int k = 0; k <= entryDegree; ++k)
            m.entries[row][column][k] = row == x ? bx[k] : (row == w ? bw[k] : (row == o ? bo[k] : 0.0));
}
} // namespace

DidurarivOvizudAvurazoroPowerAmpReactive::DidurarivOvizudAvurazoroPowerAmpReactive(
    double sourceResistanceOhms, OutputTap::Value tap, float sampleRate)
    : PowerAmpFilter<double, 10, 6>(sourceResistanceOhms, tap, sampleRate)
{
    onParameterValueChange();
}

DidurarivOvizudAvurazoroPowerAmpReactive::Controls
DidurarivOvizudAvurazoroPowerAmpReactive::controls() const noexcept
{
    using namespace DidurarivOvizudAvurazoroTapers;
    const float master = potTaper(parameters[0] >= 0.5f ? parameters[2] : parameters[1]);
    const float sharp = limitPosition(parameters[3]);
    float rumble = parameters[4] < 0.9f ? parameters[4] : 0.9f;
    rumble = rumble > 0.1f ? rumble : 0.1f;
    constexpr double sharpCaps[3] = {1e-8, 1e-12, 2.2e-8};
    const double s = sharp;
    return {static_cast<double>(master) * 1000000.0,
            (1.0 - static_cast<double>(master)) * 1000000.0,
            (1.0 - s) * 5000.0,
            (1.0 - static_cast<double>(rumble)) * 1000.0,
            sharpCaps[threePositions(parameters[5])],
            s < 0.9 ? 1.0 : 1.0 - (s - 0.9)};
}

void DidurarivOvizudAvurazoroPowerAmpReactive::onParameterValueChange() noexcept
{
    const Controls c = controls();
    if (outputTap == OutputTap::GridDrive || outputTap == OutputTap::Speaker)
    {
        double bx[entryDegree + 1], bw[entryDegree + 1], bo[entryDegree + 1];
        double denominator[resultDegree + 1], numerator[resultDegree + 1];
        if (outputTap == OutputTap::GridDrive)
        {
            Network network;
            buildNetwork(network, bx, bw, bo, load, sourceResistance, c, false);
            network.determinant(denominator);
            replaceColumn(network, g, bx, bw, bo, numNodes);
            network.determinant(numerator);
        }
        else
        {
            Network6 network;
            buildNetwork(network, bx, bw, bo, load, sourceResistance, c, true);
            network.determinant(denominator);
            replaceColumn(network, o, bx, bw, bo, numNodes - 1);
            network.determinant(numerator);
        }
        for (int k = 0; k <= 10; ++k)
        {
            analogA[k] = denominator[k];
            analogB[k] = numerator[k];
        }
    }
    for (double& b : analogB)
        b *= c.numeratorGain;
    updateDigitalCoefficients();
}

} // namespace Pyravin
