#include "models/generation4/didurariv/DidurarivOvizudAvurazoroPowerAmpReactive.h"

#include "models/generation4/PolynomialMatrixDeterminant.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTapers.h"

#include <utility>

namespace Pyravin
{

namespace
{
// Fixed parts of the network (ohm, S, F, H).
constexpr double inputShunt = 1000000.0;
constexpr double gridStopper = 32389.0;
constexpr double triodeTransconductance = 0.00249448;
constexpr double triodePlateResistance = 56356.8;
constexpr double firstPlateLoad = 487672.0;
constexpr double secondPlateLoad = 10000000.0;
constexpr double cathodeBias = 715.782;
constexpr double tailResistor = 19618.4;
constexpr double gridLeak = 399435.0;
constexpr double gridPlateCapacitance = 2.33625e-12;
constexpr double wiperCathodeCapacitance = 5.84711e-12;
constexpr double feedbackSeries = 8383.16;
constexpr double feedbackShunt = 6997.97;
constexpr double sharpCapacitor = 1.00051e-06;
constexpr double sharpCapResistor = 469.747;
constexpr double rumbleInductor = 0.60232;
constexpr double rumbleCapacitor = 3.3013e-06;
constexpr double turnsRatio = 0.04;

enum Node
{
    w,    // master wiper
    grid, // first triode's grid, behind the grid stopper
    k,    // joined cathodes
    p2,   // second triode's plate
    fb,   // feedback node X at the foot of the tail
    o,    // secondary
    ps,   // foot of the "Sharp" resistor
    pm,   // between Csharp and its series resistor
    g,    // grid drive: first triode's plate (last, so that tap 2 can leave it out)
    numNodes
};
constexpr int ground = -1;
constexpr int entryDegree = 4;
constexpr int resultDegree = 12;

using Network = PolynomialMatrixDeterminant<numNodes, entryDegree, resultDegree>;
using GridDrivenNetwork = PolynomialMatrixDeterminant<numNodes - 1, entryDegree, resultDegree>;

/** c = a * b for polynomials of degree da and db (ascending powers). */
void multiply(const double* a, int da, const double* b, int db, double* c) noexcept
{
    for (int i = 0; i <= da + db; ++i)
        c[i] = 0.0;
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
    for (int i = 0; i < 5; ++i)
        zn[i] = z.R1 * zd[i] + term1[i] + (i < 4 ? term2[i] : 0.0) + term3[i];
}

/** The current entering the wiper per volt of source, once the input node is folded into it. */
double sourceCurrentAtWiper(double sourceResistance, double rmb) noexcept
{
    const double source = 1.0 / sourceResistance, input = source + 1.0 / inputShunt;
    return source / (rmb * input + 1.0);
}

/** A triode's small-signal model: gm (Vgrid - Vcathode) + (Vplate - Vcathode) / rp from plate to cathode. */
void stampTriode(Network& m, int grid, int cathode, int plate) noexcept
{
    m.stamp(plate, cathode, 1.0 / triodePlateResistance);
    for (const auto& [row, sign] : {std::pair{plate, 1.0}, std::pair{cathode, -1.0}})
    {
        if (grid != ground)
            m.add(row, grid, sign * triodeTransconductance);
        m.add(row, cathode, -sign * triodeTransconductance);
    }
}

/**
    The nodal matrix of the whole network (currents leaving each node) for a 1 V source behind the
    source resistance, with row fb multiplied by the rumble branch's denominator 1 + s C Rru + s^2 L C
    and row o by the loudspeaker impedance's numerator zn, so that every entry is a polynomial.
*/
void buildNetwork(Network& m, const SpeakerReactiveLoad& load, double sourceResistance,
                  const DidurarivOvizudAvurazoroPowerAmpReactive::Controls& c) noexcept
{
    m.clear();
    // The input node (source resistance and input shunt to ground, Rmb to the wiper) carries no
    // capacitance: it is folded into the wiper as its exact Schur complement, a conductance to ground,
    // and the source's current enters at the wiper (sourceCurrentAtWiper).
    const double source = 1.0 / sourceResistance, input = source + 1.0 / inputShunt, upperLeg = 1.0 / c.rmb;
    m.stamp(w, ground, upperLeg * input / (input + upperLeg));
    m.stamp(w, ground, 1.0 / c.rma);

    // Long-tailed pair: the first triode's grid sits behind a grid stopper from the wiper, the second's
    // grid at signal ground; the tail returns to the feedback node, the first grid's leak (from the
    // wiper) to the foot of the bias resistor.
    m.stamp(w, grid, 1.0 / gridStopper);
    stampTriode(m, grid, k, g);
    stampTriode(m, ground, k, p2);
    // The bias resistor, the tail and the grid leak meet at one node; it carries no capacitance, so it
    // is replaced by the equivalent triangle of conductances (star-delta), which keeps the matrix at
    // nine nodes.
    constexpr double bias = 1.0 / cathodeBias, tail = 1.0 / tailResistor, leak = 1.0 / gridLeak;
    constexpr double star = bias + tail + leak;
    m.stamp(k, fb, bias * tail / star);
    m.stamp(k, w, bias * leak / star);
    m.stamp(fb, w, tail * leak / star);
    m.stamp(g, ground, 1.0 / firstPlateLoad);
    m.stamp(p2, ground, 1.0 / secondPlateLoad);
    // Miller capacitance from the grid to the plate; the wiper's capacitance to the cathodes lies
    // ahead of the stopper.
    m.stamp(grid, g, 0.0, gridPlateCapacitance);
    m.stamp(w, k, 0.0, wiperCathodeCapacitance);

    // Feedback divider with "Sharp": Rsh to a capacitor to ground, bridged by Csharp and its resistor.
    m.stamp(fb, ground, 1.0 / feedbackShunt);
    m.stamp(fb, ps, 1.0 / c.rsh);
    m.stamp(fb, pm, 0.0, c.csharp);
    m.stamp(pm, ps, 1.0 / sharpCapResistor);
    m.stamp(ps, ground, 0.0, sharpCapacitor);

    // Row fb times the rumble denominator, then the rumble branch's own s C and the feedback resistor.
    const double dr[3] = {1.0, rumbleCapacitor * c.rru, rumbleInductor * rumbleCapacitor};
    for (int column = 0; column < numNodes; ++column)
    {
        double scaled[entryDegree + 1] = {};
        multiply(m.entries[fb][column], 1, dr, 2, scaled);
        for (int i = 0; i <= entryDegree; ++i)
            m.entries[fb][column][i] = scaled[i];
    }
    m.add(fb, fb, rumbleCapacitor, 1);
    for (int i = 0; i <= 2; ++i)
    {
        m.entries[fb][fb][i] += dr[i] / feedbackSeries;
        m.entries[fb][o][i] -= dr[i] / feedbackSeries;
    }

    // Secondary, times zn: the reflected plate resistance n^2 RP, the loudspeaker, the feedback resistor,
    // and the valves' current RX / n per volt of drive, which leaves the secondary (the stage inverts).
    double zn[5], zd[5];
    speakerImpedance(load, zn, zd);
    const double outputConductance = 1.0 / (turnsRatio * turnsRatio * load.RP) + 1.0 / feedbackSeries;
    const double valveTransconductance = load.RX / turnsRatio;
    for (int i = 0; i <= 4; ++i)
    {
        m.entries[o][o][i] += outputConductance * zn[i] + zd[i];
        m.entries[o][fb][i] -= zn[i] / feedbackSeries;
        m.entries[o][g][i] += zn[i] * valveTransconductance;
    }
}
} // namespace

DidurarivOvizudAvurazoroPowerAmpReactive::DidurarivOvizudAvurazoroPowerAmpReactive(
    double sourceResistanceOhms, OutputTap::Value tap, float sampleRate)
    : PowerAmpFilter<double, 10, 6>(sourceResistanceOhms >= minimumSourceResistance ? sourceResistanceOhms
                                                                                    : minimumSourceResistance,
                                    tap, sampleRate)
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

void DidurarivOvizudAvurazoroPowerAmpReactive::computeTap(Polynomials& result) const noexcept
{
    const Controls c = controls();
    Network network;
    buildNetwork(network, load, sourceResistance, c);
    if (outputTap == OutputTap::GridDrive)
    {
        // V(g) per volt of source: Cramer's rule with column g replaced by the source's current.
        network.determinant(result.denominator);
        for (int row = 0; row < numNodes; ++row)
            for (double& coefficient : network.entries[row][g])
                coefficient = 0.0;
        network.entries[w][g][0] = sourceCurrentAtWiper(sourceResistance, c.rmb);
        network.determinant(result.numerator);
    }
    else
    {
        // V(o) per volt at g: g is driven, so its row and column leave the system and column g moves
        // to the right-hand side.
        GridDrivenNetwork driven;
        for (int row = 0; row < numNodes - 1; ++row)
            for (int column = 0; column < numNodes - 1; ++column)
                for (int i = 0; i <= entryDegree; ++i)
                    driven.entries[row][column][i] = network.entries[row][column][i];
        driven.determinant(result.denominator);
        for (int row = 0; row < numNodes - 1; ++row)
            for (int i = 0; i <= entryDegree; ++i)
                driven.entries[row][o][i] = -network.entries[row][g][i];
        driven.determinant(result.numerator);
    }
    // Both taps invert as wired (the drive is the first triode's plate, and the output stage inverts):
    // the sign is taken out.
    for (double& coefficient : result.numerator)
        coefficient = -coefficient;
}

void DidurarivOvizudAvurazoroPowerAmpReactive::onParameterValueChange() noexcept
{
    const Controls c = controls();
    if (outputTap == OutputTap::GridDrive || outputTap == OutputTap::Speaker)
    {
        Polynomials polynomials;
        computeTap(polynomials);
        for (int i = 0; i <= 10; ++i)
        {
            analogA[i] = polynomials.denominator[i];
            analogB[i] = polynomials.numerator[i];
        }
    }
    for (double& coefficient : analogB)
        coefficient *= c.numeratorGain;
    updateDigitalCoefficients();
}

} // namespace Pyravin
