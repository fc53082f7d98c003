/*
 * Solves two triode circuits one sample at a time with Newton's method, in two solver classes
 * built the same way. process() stores the input, builds an Iteration holding the sample's
 * constants and hands it to the Gemini schedule. An iterate() call sums the currents at the nodes,
 * solves the linearised system by a hand-written block elimination and moves the core's current
 * voltages. On success accept() advances the capacitor histories and the two remembered samples;
 * on failure the core returns to its idle state. load() must come before process(), because the
 * component values have no defaults.
 */
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroCleanGeminiCores.h"

#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTapers.h"
#include "models/generation4/gemini/GeminiIterationSchedule.h"

#include <cmath>
#include <initializer_list>

namespace Pyravin
{

namespace
{
using TriodeCurrents = GeminiTriodeCurrents<double>;

/** Both currents of one triode, inline where its curves were read, else through its models. */
inline TriodeCurrents evaluateTriode(const CompositeTriodeModel& model,
                                     const DidurarivOvizudAvurazoroCleanTriodeCurves& curves, double vg,
                                     double vk, double vp) noexcept
{
    TriodeCurrents t;
    // inlined is settled in the core's constructor, so a triode takes the same branch for the life
    // of the core. The result carries the slopes as well as the currents, and the Jacobians read
    // both.
    if (curves.inlined)
        curves.curves.evaluate(vg, vk, vp, t);
    else
        Pyravin::evaluateTriode(model, vg, vk, vp, t);
    return t;
}

/** Trapezoidal history update; a capacitor of 0 F keeps no history. */
void updateHistory(double y, double u, double uPrevious, double& h) noexcept
{
    // This is the trapezoidal capacitor current with y = 2 * sample rate * C, so h ends up holding
    // the current at the accepted sample. For 220 pF at 48 kHz y is 21.12 uS: a 1 V step from h =
    // 0 gives 21.12 uA, and an unchanged voltage on the next sample gives -21.12 uA. Without the
    // test for 0 a leftover h would flip its sign on every sample and never fade.
    h = y != 0.0 ? y * (u - uPrevious) - h : 0.0;
}
} // namespace

//==============================================================================
using Stage1 = DidurarivOvizudAvurazoroCleanPt1GeminiCore<double>;

// Works directly on the core's current voltages and holds only the constants of one sample itself.
// As it is built anew for each sample, a changed component or sample rate takes effect on the next
// one.
struct Stage1::Iteration
{
    // Row n of f belongs to node newton[n]: first its current sum, after solve() its step. The
    // order is that of the block elimination, not of the enum, so entry 5 is vg2, whose node index
    // is 8.
    static constexpr int newton[7] = {vp1, vo1, vn2, vn3, vn4, vg2, vp2};

    Stage1& c;
    double y3, y4, y5, y7, y10, y14, y15, y17, y20, y22, y23, y25;
    // Reciprocals of the eliminated nodes' denominators and of the cathodes' conductances, and the
    // eliminated nodes' slopes, all fixed for the sample.
    double inverseDn1, inverseDn5, inverseDo2, inverseK1, inverseK2;
    double a10, b11, c16, c17, d23;

    explicit Iteration(Stage1& core) noexcept : c(core)
    {
        const double k = 2.0 * static_cast<double>(c.sampleRate);
        y3 = k * c.c3;
        y4 = k * c.c4;
        y5 = k * c.c5;
        y7 = k * c.c7;
        y10 = k * c.c10;
        y14 = k * c.c14;
        y15 = k * c.c15;
        y17 = k * c.c17;
        y20 = k * c.c20;
        y22 = k * c.c22;
        y23 = k * c.c23;
        y25 = k * c.c25;
        // Each denominator is the total conductance at an eliminated node. Their balances are
        // linear, so solving them beforehand keeps three unknowns out of the Newton system at no
        // loss of accuracy.
        const double dn1 = c.g11 + y10;
        const double dn5 = c.g16 + c.g18 + y17;
        const double do2 = c.g26 + y23;
        inverseDn1 = 1.0 / dn1;
        inverseDn5 = 1.0 / dn5;
        inverseDo2 = 1.0 / do2;
        inverseK1 = 1.0 / (c.g6 + y7);
        inverseK2 = 1.0 / (c.g24 + y25);
        // These slopes say how far an eliminated node follows its neighbours: vn1 follows vo1 by
        // a10 and vn2 by b11, vn5 follows vn3 by c16 and vn4 by c17, vo2 follows vp2 by d23. With
        // y10 equal to g11, a10 and b11 are both 0.5.
        a10 = y10 / dn1;
        b11 = c.g11 / dn1;
        c16 = c.g16 / dn5;
        c17 = y17 / dn5;
        d23 = y23 / do2;

        // Entries are derivatives of the current into a node, hence the negative diagonals. Where
        // a branch ends at an eliminated node, only the change that node does not follow counts:
        // with a10 = 0.5, y10 loads vo1 with half its value. A changed current in evaluate() needs
        // its matching entry changed here or in solve().
        j00Fixed = -c.g2 - y3 - y4 - y5;
        j11 = -y5 - c.g8 - c.g9 - y10 * (1.0 - a10);
        j12 = y10 * b11;
        j21 = c.g11 * a10;
        j22 = c.g11 * (b11 - 1.0) - c.g12 - c.g13 - y14;
        j33 = -c.g13 - y15 - c.g16 * (1.0 - c16);
        j34 = y15 + c.g16 * c17;
        j43 = y15 + y17 * c16;
        j44 = -c.g8 - y15 - y17 * (1.0 - c17);
        j25 = c.g12 + y14;
        j55Fixed = -c.g12 - y14 - c.g19 - y20;
        j66Fixed = -c.g21 - y20 - y22 - y23 * (1.0 - d23);
        // The rows of vn3 and vn4 hold no triode: x3 and x4 are affine in x1 and x2 with fixed slopes.
        inverseD34 = 1.0 / (j33 * j44 - j34 * j43);
        x3ByX1 = j34 * c.g8 * inverseD34;
        x3ByX2 = -(j44 * c.g13 * inverseD34);
        x4ByX1 = -(j33 * c.g8 * inverseD34);
        x4ByX2 = j43 * c.g13 * inverseD34;
        // The coefficients of x1 and x2 in rows 1 and 2 once x3 and x4 are substituted. vo1
        // reaches vn4 through g8 and vn2 reaches vn3 through g13, so row 1 takes in only x4 and
        // row 2 only x3.
        k1 = j11 + c.g8 * x4ByX1;
        k2 = j12 + c.g8 * x4ByX2;
        k3 = j21 + c.g13 * x3ByX1;
        k4 = j22 + c.g13 * x3ByX2;
    }

    // The Jacobian's entries fixed for the sample (j00, j55 and j66 less their triode slopes; the entries
    // j01 = j10 = y5, j14 = j41 = g8, j23 = j32 = g13 and j52 = j25 are read where they are used).
    double j00Fixed, j11, j12, j21, j22, j33, j34, j43, j44, j25, j55Fixed, j66Fixed;
    double inverseD34, x3ByX1, x3ByX2, x4ByX1, x4ByX2, k1, k2, k3, k4;

    const double* p() const noexcept { return c.previous; }
    // Solves the balance of vn1, where the C10 current from vo1 equals the g11 current on to vn2.
    // It reads h10 and the previous sample, so accept() has to call it before changing either.
    double vn1Of(double o1, double n2) const noexcept
    {
        return (y10 * (o1 - p()[vo1] + p()[vn1]) - c.h10 + c.g11 * n2) * inverseDn1;
    }
    // Current reaches vn5 from vn3 through g16 and from vn4 through C17; it leaves through g18,
    // which therefore appears only in the denominator.
    double vn5Of(double n3, double n4) const noexcept
    {
        return (c.g16 * n3 + y17 * (n4 - p()[vn4] + p()[vn5]) - c.h17) * inverseDn5;
    }
    double vo2Of(double p2) const noexcept { return (y23 * (p2 - p()[vp2] + p()[vo2]) - c.h23) * inverseDo2; }

    // Extends a straight line through the last two accepted samples: 200 V and then 198 V predict
    // 196 V. The cathodes are included although they are not Newton unknowns, because evaluate()
    // reads them. After a reset both samples are idle, and so is the guess.
    void predict() noexcept
    {
        for (int node : {vp1, vo1, vn2, vn3, vn4, vg2, vp2, vk1, vk2})
            c.current[node] = 2.0 * c.previous[node] - c.beforePrevious[node];
    }
    // Puts the same nodes back on the last accepted sample, giving up the extrapolation.
    void restart() noexcept
    {
        for (int node : {vp1, vo1, vn2, vn3, vn4, vg2, vp2, vk1, vk2})
            c.current[node] = c.previous[node];
    }

    // Computes the current sums without changing the core, and hands out the triode currents and
    // slopes that solve() and the cathode updates need.
    void evaluate(double (&f)[7], TriodeCurrents& t1, TriodeCurrents& t2) const noexcept
    {
        const double* v = c.current;
        const double* q = p();
        // Triode 1's grid is the input voltage itself, so its grid current loads no node here and
        // counts only in the cathode update.
        t1 = evaluateTriode(c.tube1, c.curves1, c.input, v[vk1], v[vp1]);
        t2 = evaluateTriode(c.tube2, c.curves2, v[vg2], v[vk2], v[vp2]);
        const double n1 = vn1Of(v[vo1], v[vn2]);
        const double n5 = vn5Of(v[vn3], v[vn4]);
        const double o2 = vo2Of(v[vp2]);

        // The fixed end of a capacitor cancels out of the difference, so only vp1 appears,
        // reversed to make i3 positive when it flows into the node. The previous voltages and h
        // stay constant through all iterations of a sample.
        const double i3 = y3 * (q[vp1] - v[vp1]) - c.h3;
        const double i4 = y4 * ((c.input - v[vp1]) - (c.previousInput - q[vp1])) - c.h4;
        const double i5 = y5 * ((v[vp1] - v[vo1]) - (q[vp1] - q[vo1])) - c.h5;
        const double i10 = y10 * ((v[vo1] - n1) - (q[vo1] - q[vn1])) - c.h10;
        const double i14 = y14 * ((v[vn2] - v[vg2]) - (q[vn2] - q[vg2])) - c.h14;
        const double i15 = y15 * ((v[vn4] - v[vn3]) - (q[vn4] - q[vn3])) - c.h15;
        const double i17 = y17 * ((v[vn4] - n5) - (q[vn4] - q[vn5])) - c.h17;
        const double i20 = y20 * ((v[vg2] - v[vp2]) - (q[vg2] - q[vp2])) - c.h20;
        const double i22 = y22 * (q[vp2] - v[vp2]) - c.h22;
        const double i23 = y23 * ((v[vp2] - o2) - (q[vp2] - q[vo2])) - c.h23;

        // Currents into a node count as positive, so a solved node sums to 0. With g2 = 10 uS and
        // 100 V across it, the supply brings 1 mA into vp1, which at rest has to equal t1.ip.
        f[0] = c.g2 * (c.e0 - v[vp1]) + i3 + i4 - i5 - t1.ip;
        f[1] = i5 - c.g8 * (v[vo1] - v[vn4]) - c.g9 * v[vo1] - i10;
        f[2] = c.g11 * (n1 - v[vn2]) - c.g12 * (v[vn2] - v[vg2]) - c.g13 * (v[vn2] - v[vn3]) - i14;
        f[3] = c.g13 * (v[vn2] - v[vn3]) + i15 - c.g16 * (v[vn3] - n5);
        f[4] = c.g8 * (v[vo1] - v[vn4]) - i15 - i17;
        f[5] = c.g12 * (v[vn2] - v[vg2]) + i14 - c.g19 * v[vg2] - i20 - t2.ig;
        f[6] = c.g21 * (c.e1 - v[vp2]) + i20 + i22 - i23 - t2.ip;
    }

    /**
        Solves J x = f in place by blocks. Rows 3 and 4 (vn3, vn4) are fixed for the sample and give x3 and
        x4 affine in x1 and x2; row 0 (vp1) couples only to x1, and rows 5 and 6 (vg2, vp2) only to x2. With
        row 1 scaled by j00 and row 2 by the determinant B of rows 5 and 6, substitution leaves a 2 x 2
        system in x1 and x2 whose determinant needs no division first; 1 / j00 and 1 / B run beside it.
    */
    void solve(double (&f)[7], const TriodeCurrents& t1, const TriodeCurrents& t2) const noexcept
    {
        // Only the five entries from here to j66 change between iterations. The cathode voltages
        // are treated as constants in this step, so no slope by vk appears.
        const double j00 = j00Fixed - t1.ipByVp;
        const double j55 = j55Fixed - t2.igByVg;
        const double j56 = y20 - t2.igByVp;
        const double j65 = y20 - t2.ipByVg;
        const double j66 = j66Fixed - t2.ipByVp;
        const double inverse00 = 1.0 / j00;
        const double b = j55 * j66 - j56 * j65;
        const double inverseB = 1.0 / b;
        const double c3 = (j44 * f[3] - j34 * f[4]) * inverseD34;
        const double c4 = (j33 * f[4] - j43 * f[3]) * inverseD34;
        const double r5 = j66 * f[5] - j56 * f[6];
        const double m11 = j00 * k1 - y5 * y5;
        const double m12 = j00 * k2;
        const double s1 = j00 * (f[1] - c.g8 * c4) - y5 * f[0];
        // Row 2 times B. Since B * x5 = r5 - j25 * j66 * x2, the term j25 * x5 turns into the j25
        // parts of m22 and s2 without a division.
        const double m21 = k3 * b;
        const double m22 = k4 * b - j25 * j25 * j66;
        const double s2 = b * (f[2] - c.g13 * c3) - j25 * r5;
        const double inverseM = 1.0 / (m11 * m22 - m12 * m21);
        const double x1 = (m22 * s1 - m12 * s2) * inverseM;
        const double x2 = (m11 * s2 - m21 * s1) * inverseM;
        // Kept apart from f[5], which receives its step before the expression for f[6] needs this
        // right-hand side.
        const double f5 = f[5] - j25 * x2;
        f[0] = (f[0] - y5 * x1) * inverse00;
        f[1] = x1;
        f[2] = x2;
        f[3] = c3 + x3ByX1 * x1 + x3ByX2 * x2;
        f[4] = c4 + x4ByX1 * x1 + x4ByX2 * x2;
        f[5] = (j66 * f5 - j56 * f[6]) * inverseB;
        f[6] = (j55 * f[6] - j65 * f5) * inverseB;
    }

    bool iterate(double stepFactor) noexcept
    {
        ++c.iterationCounts.iterations;
        double f[7];
        TriodeCurrents t1, t2;
        evaluate(f, t1, t2);
        solve(f, t1, t2);
        bool converged = true;
        for (int n = 0; n < 7; ++n)
        {
            // The full step is tested, not the damped one: with a stepFactor of 0.5, a step of 0.2
            // V moves the node by 0.1 V but is judged as 0.2 V, so damping cannot pass for
            // convergence. A NaN step fails the comparison too.
            c.current[newton[n]] -= stepFactor * f[n];
            converged = converged && std::abs(f[n]) <= GeminiIterationSchedule::tolerance;
        }
        // Solves the cathode balance, ig + ip equal to the g6 and C7 currents, using the triode
        // currents from before this Newton step. With 1 mA, 1.5 kohm, h7 = 0 and a previous 1.5 V
        // the result is 1.5 V again, whatever y7 is.
        c.current[vk1] = (y7 * p()[vk1] + c.h7 + t1.ig + t1.ip) * inverseK1;
        c.current[vk2] = (y25 * p()[vk2] + c.h25 + t2.ig + t2.ip) * inverseK2;
        return converged;
    }

    // Commits the solved sample, and the order matters: the eliminated nodes need the old
    // histories and previous voltages, the histories need the previous voltages, and only then may
    // those be shifted.
    void accept() noexcept
    {
        double* v = c.current;
        const double* q = p();
        v[vn1] = vn1Of(v[vo1], v[vn2]);
        v[vn5] = vn5Of(v[vn3], v[vn4]);
        v[vo2] = vo2Of(v[vp2]);
        // Each voltage keeps the direction it has in evaluate(), so that h has the sign evaluate()
        // expects on the next sample.
        updateHistory(y3, -v[vp1], -q[vp1], c.h3);
        updateHistory(y4, c.input - v[vp1], c.previousInput - q[vp1], c.h4);
        updateHistory(y5, v[vp1] - v[vo1], q[vp1] - q[vo1], c.h5);
        updateHistory(y7, v[vk1], q[vk1], c.h7);
        updateHistory(y10, v[vo1] - v[vn1], q[vo1] - q[vn1], c.h10);
        updateHistory(y14, v[vn2] - v[vg2], q[vn2] - q[vg2], c.h14);
        updateHistory(y15, v[vn4] - v[vn3], q[vn4] - q[vn3], c.h15);
        updateHistory(y17, v[vn4] - v[vn5], q[vn4] - q[vn5], c.h17);
        updateHistory(y20, v[vg2] - v[vp2], q[vg2] - q[vp2], c.h20);
        updateHistory(y22, -v[vp2], -q[vp2], c.h22);
        updateHistory(y23, v[vp2] - v[vo2], q[vp2] - q[vo2], c.h23);
        updateHistory(y25, v[vk2], q[vk2], c.h25);
        for (int node = 0; node < numNodes; ++node)
        {
            // Has to run before previous is overwritten, or predict() would see two equal samples
            // and lose its slope. The solver continues from previous; accepted is the copy for
            // readers.
            c.beforePrevious[node] = c.previous[node];
            c.previous[node] = v[node];
            c.accepted[node] = v[node];
        }
        c.previousInput = c.input;
    }
};

// The models are held by reference and must outlive the core.
Stage1::DidurarivOvizudAvurazoroCleanPt1GeminiCore(const CompositeTriodeModel& firstTube,
                                                   const CompositeTriodeModel& secondTube,
                                                   float sampleRateHz) noexcept
    : sampleRate(sampleRateHz), tube1(firstTube), tube2(secondTube), curves1(firstTube), curves2(secondTube)
{
}

// idleState follows the order of Node and includes the eliminated nodes, whose previous voltages
// the capacitor equations use. Because loading ends in a reset, a call in mid-signal drops the
// histories and restarts from idle.
void Stage1::load(const DidurarivOvizudAvurazoroData::CleanStage1Components& r,
                  const double (&idleState)[numNodes]) noexcept
{
    using DidurarivOvizudAvurazoroTapers::conductance;
    e0 = r.supply1;
    e1 = r.supply2;
    g2 = conductance(r.plateLoad1);
    c3 = r.plateCapacitance1;
    c4 = r.gridPlateCapacitance1;
    c5 = r.couplingCapacitor1;
    g6 = conductance(r.cathodeResistor1);
    c7 = r.cathodeCapacitor1;
    g8 = conductance(r.slopeResistor);
    g9 = conductance(r.inputShunt);
    c10 = r.trebleCapacitor;
    g11 = conductance(r.trebleUpper);
    g12 = conductance(r.gainUpper);
    g13 = conductance(r.trebleLower);
    c14 = r.brightCapacitor;
    c15 = r.bassCapacitor;
    g16 = conductance(r.bassPot);
    c17 = r.midCapacitor;
    g18 = conductance(r.midPot);
    g19 = conductance(r.gainLower);
    c20 = r.gridPlateCapacitance2;
    g21 = conductance(r.plateLoad2);
    c22 = r.plateCapacitance2;
    c23 = r.couplingCapacitor2;
    g24 = conductance(r.cathodeResistor2);
    c25 = r.cathodeCapacitor2;
    g26 = conductance(r.load2);
    for (int node = 0; node < numNodes; ++node)
        idle[node] = idleState[node];
    resetToIdleState();
}

void Stage1::resetToIdleState() noexcept
{
    for (int node = 0; node < numNodes; ++node)
    {
        previous[node] = idle[node];
        beforePrevious[node] = idle[node];
        current[node] = idle[node];
        accepted[node] = idle[node];
    }
    // The idle state belongs to an input of 0 V and constant voltages, where no capacitor carries
    // current. The iteration counters are left running.
    previousInput = 0.0;
    h3 = h4 = h5 = h7 = h10 = h14 = h15 = h17 = h20 = h22 = h23 = h25 = 0.0;
}

double Stage1::process(double x) noexcept
{
    input = x;
    // Counted before solving, so a failed sample is included.
    ++iterationCounts.samples;
    Iteration iteration(*this);
    if (!GeminiIterationSchedule::run(iteration))
    {
        // The unfinished iterates and the histories are both discarded, and x is not remembered:
        // the next sample is solved as if it followed an input of 0 V.
        resetToIdleState();
        return idle[vg2];
    }
    iteration.accept();
    return accepted[vg2];
}

// Evaluates the balances without solving them, so values near 0 A show that the idle state is a
// rest point for these nodes. Call it right after load() or resetToIdleState(): the previous
// voltages and histories are not set here, and the capacitor currents vanish only when those are
// at idle.
void Stage1::idleResiduals(double (&residuals)[7]) noexcept
{
    input = 0.0;
    for (int node = 0; node < numNodes; ++node)
        current[node] = idle[node];
    Iteration iteration(*this);
    TriodeCurrents t1, t2;
    iteration.evaluate(residuals, t1, t2);
}

//==============================================================================
using Stage2 = DidurarivOvizudAvurazoroCleanPt2GeminiCore<double>;

// Follows the first solver's scheme, but both cathodes are Newton unknowns here. Their slopes
// therefore enter the Jacobian, and no separate cathode update follows the step.
struct Stage2::Iteration
{
    static constexpr int newton[5] = {vp1, vk1, vn1, vg2, vk2};

    Stage2& c;
    double y3, y4, y5, y7, y9, y12, y16;
    // Reciprocals of the eliminated nodes' denominators and their slopes, fixed for the sample.
    double inverseDo1, inverseDn2, inverseDo2;
    // These are dimensionless slopes of eliminated nodes, despite the letters: e5 and e9 are not
    // supplies like e0 and e1, and g16 is not a conductance.
    double e5, e9, f10, f12, g16;

    explicit Iteration(Stage2& core) noexcept : c(core)
    {
        const double k = 2.0 * static_cast<double>(c.sampleRate);
        y3 = k * c.c3;
        y4 = k * c.c4;
        y5 = k * c.c5;
        y7 = k * c.c7;
        y9 = k * c.c9;
        y12 = k * c.c12;
        y16 = k * c.c16;
        const double do1 = y5 + y9 + c.g8;
        const double dn2 = c.g10 + c.g11 + y12;
        const double do2 = c.g17 + y16;
        inverseDo1 = 1.0 / do1;
        inverseDn2 = 1.0 / dn2;
        inverseDo2 = 1.0 / do2;
        // e5 and e9 add up to 1, because vo1 connects only to vp1 and vn1. f10 and f12 add up to
        // less than 1 when g11 is above 0, since g11 draws current away from vn2.
        e5 = y5 / do1;
        e9 = (y9 + c.g8) / do1;
        f10 = c.g10 / dn2;
        f12 = y12 / dn2;
        g16 = y16 / do2;

        j00Fixed = -c.g2 - y3 - y4 - y5 * (1.0 - e5);
        j02 = y5 * e9;
        j20 = (c.g8 + y9) * e5;
        j22 = (c.g8 + y9) * (e9 - 1.0) - c.g10 * (1.0 - f10);
        j23 = c.g10 * f12;
        j32 = y12 * f10;
        j33Fixed = y12 * (f12 - 1.0) - c.g13 - c.g14;
        // Held as a positive value, unlike the other fixed diagonals, and subtracted in solve().
        j44Fixed = y16 * (1.0 - g16);
    }

    // The Jacobian's entries fixed for the sample (j00 and j33 less their triode slopes; j44's fixed term).
    double j00Fixed, j02, j20, j22, j23, j32, j33Fixed, j44Fixed;

    const double* p() const noexcept { return c.previous; }
    // The C5 current arrives from vp1 and leaves through g8 and C9 to vn1, which is why h5 and h9
    // enter with opposite signs.
    double vo1Of(double p1, double n1) const noexcept
    {
        const double* q = p();
        return (y5 * (p1 - q[vp1] + q[vo1]) - c.h5 + y9 * (n1 - q[vn1] + q[vo1]) + c.h9 + c.g8 * n1) *
               inverseDo1;
    }
    // vn2 is fed from vn1 through g10 and loses current through g11 and C12; h12 is added because
    // the C12 current is counted as leaving.
    double vn2Of(double n1, double g2) const noexcept
    {
        return (c.g10 * n1 + y12 * (g2 - p()[vg2] + p()[vn2]) + c.h12) * inverseDn2;
    }
    double vo2Of(double k2) const noexcept { return (y16 * (k2 - p()[vk2] + p()[vo2]) - c.h16) * inverseDo2; }

    void predict() noexcept
    {
        for (int node : newton)
            c.current[node] = 2.0 * c.previous[node] - c.beforePrevious[node];
    }
    void restart() noexcept
    {
        for (int node : newton)
            c.current[node] = c.previous[node];
    }

    void evaluate(double (&f)[5], TriodeCurrents& t1, TriodeCurrents& t2) const noexcept
    {
        const double* v = c.current;
        const double* q = p();
        t1 = evaluateTriode(c.tube1, c.curves1, c.input, v[vk1], v[vp1]);
        // The plate is tied to e1, so it has no balance of its own and the slopes by vp of this
        // triode go unused.
        t2 = evaluateTriode(c.tube2, c.curves2, v[vg2], v[vk2], c.e1);
        const double o1 = vo1Of(v[vp1], v[vn1]);
        const double n2 = vn2Of(v[vn1], v[vg2]);
        const double o2 = vo2Of(v[vk2]);

        const double i3 = y3 * (q[vp1] - v[vp1]) - c.h3;
        const double i4 = y4 * ((c.input - v[vp1]) - (c.previousInput - q[vp1])) - c.h4;
        const double i5 = y5 * ((v[vp1] - o1) - (q[vp1] - q[vo1])) - c.h5;
        const double i7 = y7 * (v[vk1] - q[vk1]) - c.h7;
        const double i9 = y9 * ((o1 - v[vn1]) - (q[vo1] - q[vn1])) - c.h9;
        const double i12 = y12 * ((n2 - v[vg2]) - (q[vn2] - q[vg2])) - c.h12;
        const double i16 = y16 * ((v[vk2] - o2) - (q[vk2] - q[vo2])) - c.h16;

        f[0] = c.g2 * (c.e0 - v[vp1]) + i3 + i4 - i5 - t1.ip;
        f[1] = t1.ig + t1.ip - c.g6 * v[vk1] - i7;
        f[2] = c.g8 * (o1 - v[vn1]) + i9 - c.g10 * (v[vn1] - n2);
        // g13 and g14 divide e1 to bias the grid: with equal values, no grid current and C12 at
        // rest, vg2 settles at half of e1.
        f[3] = i12 + c.g13 * (c.e1 - v[vg2]) - c.g14 * v[vg2] - t2.ig;
        f[4] = t2.ig + t2.ip - c.g15 * v[vk2] - i16;
    }

    /**
        Solves J x = f in place by blocks: tube 1's rows (vp1, vk1) couple to the rest only through x2 (vn1)
        in row 0, tube 2's rows (vg2, vk2) only through x2 in row 3, so Cramer's rule on each gives it
        affine in x2, and row 2 scaled by both block determinants leaves x2 over one division.
    */
    void solve(double (&f)[5], const TriodeCurrents& t1, const TriodeCurrents& t2) const noexcept
    {
        const double j00 = j00Fixed - t1.ipByVp;
        const double j01 = -t1.ipByVk;
        const double j10 = t1.ipByVp + t1.igByVp;
        const double j11 = t1.ipByVk + t1.igByVk - c.g6 - y7;
        const double j33 = j33Fixed - t2.igByVg;
        const double j34 = -t2.igByVk;
        const double j43 = t2.igByVg + t2.ipByVg;
        const double j44 = t2.igByVk + t2.ipByVk - c.g15 - j44Fixed;
        const double a = j00 * j11 - j01 * j10;
        const double e = j33 * j44 - j34 * j43;
        const double inverseA = 1.0 / a;
        const double inverseE = 1.0 / e;
        // a x0 = u0 - w0 x2, a x1 = u1 + w1 x2, e x3 = u3 - w3 x2, e x4 = u4 + w4 x2.
        const double u0 = j11 * f[0] - j01 * f[1], w0 = j11 * j02;
        const double u1 = j00 * f[1] - j10 * f[0], w1 = j10 * j02;
        const double u3 = j44 * f[3] - j34 * f[4], w3 = j44 * j32;
        const double u4 = j33 * f[4] - j43 * f[3], w4 = j43 * j32;
        // Row 2 times a * e, with x0 and x3 replaced by their u and w forms. If j20 and j23 were
        // 0, a * e would cancel and leave x2 = f[2] / j22.
        const double numerator = (f[2] * a - j20 * u0) * e - j23 * a * u3;
        const double denominator = (j22 * a - j20 * w0) * e - j23 * a * w3;
        const double x2 = numerator / denominator;
        // The original f values have all gone into the u terms and the numerator by now, so they
        // can be overwritten.
        f[0] = (u0 - w0 * x2) * inverseA;
        f[1] = (u1 + w1 * x2) * inverseA;
        f[2] = x2;
        f[3] = (u3 - w3 * x2) * inverseE;
        f[4] = (u4 + w4 * x2) * inverseE;
    }

    // Takes one damped step for all five unknowns and reports whether their undamped steps are
    // within tolerance.
    bool iterate(double stepFactor) noexcept
    {
        ++c.iterationCounts.iterations;
        double f[5];
        TriodeCurrents t1, t2;
        evaluate(f, t1, t2);
        solve(f, t1, t2);
        bool converged = true;
        for (int n = 0; n < 5; ++n)
        {
            c.current[newton[n]] -= stepFactor * f[n];
            converged = converged && std::abs(f[n]) <= GeminiIterationSchedule::tolerance;
        }
        return converged;
    }

    // Needs the same order as in the first solver: eliminated nodes, then histories, then the
    // shift of the remembered samples.
    void accept() noexcept
    {
        double* v = c.current;
        const double* q = p();
        v[vo1] = vo1Of(v[vp1], v[vn1]);
        v[vn2] = vn2Of(v[vn1], v[vg2]);
        v[vo2] = vo2Of(v[vk2]);
        updateHistory(y3, -v[vp1], -q[vp1], c.h3);
        updateHistory(y4, c.input - v[vp1], c.previousInput - q[vp1], c.h4);
        updateHistory(y5, v[vp1] - v[vo1], q[vp1] - q[vo1], c.h5);
        updateHistory(y7, v[vk1], q[vk1], c.h7);
        updateHistory(y9, v[vo1] - v[vn1], q[vo1] - q[vn1], c.h9);
        updateHistory(y12, v[vn2] - v[vg2], q[vn2] - q[vg2], c.h12);
        updateHistory(y16, v[vk2] - v[vo2], q[vk2] - q[vo2], c.h16);
        for (int node = 0; node < numNodes; ++node)
        {
            c.beforePrevious[node] = c.previous[node];
            c.previous[node] = v[node];
            c.accepted[node] = v[node];
        }
        c.previousInput = c.input;
    }
};

Stage2::DidurarivOvizudAvurazoroCleanPt2GeminiCore(const CompositeTriodeModel& firstTube,
                                                   const CompositeTriodeModel& secondTube,
                                                   float sampleRateHz) noexcept
    : sampleRate(sampleRateHz), tube1(firstTube), tube2(secondTube), curves1(firstTube), curves2(secondTube)
{
}

// Ends in a reset like the first solver's load(), so the signal state is lost with the old
// component values.
void Stage2::load(const DidurarivOvizudAvurazoroData::CleanStage2Components& r,
                  const double (&idleState)[numNodes]) noexcept
{
    using DidurarivOvizudAvurazoroTapers::conductance;
    e0 = r.supply1;
    e1 = r.supply2;
    g2 = conductance(r.plateLoad1);
    c3 = r.plateCapacitance1;
    c4 = r.gridPlateCapacitance1;
    c5 = r.couplingCapacitor1;
    g6 = conductance(r.cathodeResistor1);
    c7 = r.cathodeCapacitor1;
    g8 = conductance(r.seriesResistor);
    c9 = r.seriesCapacitor;
    g10 = conductance(r.volumeUpper);
    g11 = conductance(r.volumeLower);
    c12 = r.followerCoupling;
    g13 = conductance(r.biasUpper);
    g14 = conductance(r.biasLower);
    g15 = conductance(r.followerCathode);
    c16 = r.outputCapacitor;
    g17 = conductance(r.outputLoad);
    for (int node = 0; node < numNodes; ++node)
        idle[node] = idleState[node];
    resetToIdleState();
}

void Stage2::resetToIdleState() noexcept
{
    for (int node = 0; node < numNodes; ++node)
    {
        previous[node] = idle[node];
        beforePrevious[node] = idle[node];
        current[node] = idle[node];
        accepted[node] = idle[node];
    }
    previousInput = 0.0;
    h3 = h4 = h5 = h7 = h9 = h12 = h16 = 0.0;
}

double Stage2::process(double x) noexcept
{
    input = x;
    ++iterationCounts.samples;
    Iteration iteration(*this);
    if (!GeminiIterationSchedule::run(iteration))
    {
        resetToIdleState();
        // The output carries the follower's DC level, so the fallback is the idle voltage; a plain
        // 0 would be a jump by that whole level.
        return idle[vk2];
    }
    iteration.accept();
    return accepted[vk2];
}

// Reports cathode balances too, since vk1 and vk2 are rows here. As in the first solver, the
// result describes the idle state only while the previous voltages and histories are at idle.
void Stage2::idleResiduals(double (&residuals)[5]) noexcept
{
    input = 0.0;
    for (int node = 0; node < numNodes; ++node)
        current[node] = idle[node];
    Iteration iteration(*this);
    TriodeCurrents t1, t2;
    iteration.evaluate(residuals, t1, t2);
}

} // namespace Pyravin
