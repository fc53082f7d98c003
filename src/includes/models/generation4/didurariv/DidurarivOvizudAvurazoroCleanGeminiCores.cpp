#include "models/generation4/didurariv/DidurarivOvizudAvurazoroCleanGeminiCores.h"

#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTapers.h"
#include "models/generation4/gemini/BandedLinearSolve.h"
#include "models/generation4/gemini/GeminiIterationSchedule.h"

#include <cmath>
#include <initializer_list>

namespace Pyravin
{

namespace
{
struct TriodeCurrents
{
    double ig, igg, igk, igp, ip, ipg, ipk, ipp;
};

/**
    Both currents of one triode. The plate law sees a plate at or above its cathode: below it the law's
    pole at Vpk = -knee would give current again (a second, unphysical root of the node equations).
*/
TriodeCurrents evaluateTriode(const CompositeTriodeModel& model, double vg, double vk, double vp) noexcept
{
    TriodeCurrents t;
    model.gridCurrentModel.calculateGridCurrentAndDerivatives(vg, vk, vp, t.ig, t.igg, t.igk, t.igp);
    model.plateCurrentModel.calculatePlateCurrentAndDerivatives(vg, vk, vp >= vk ? vp : vk, t.ip, t.ipg,
                                                                t.ipk, t.ipp);
    if (!(vp >= vk))
        t.ipg = t.ipk = t.ipp = 0.0; // below its cathode a plate draws no current
    return t;
}

/** Trapezoidal history update; a capacitor of 0 F keeps no history. */
void updateHistory(double y, double u, double uPrevious, double& h) noexcept
{
    h = y != 0.0 ? y * (u - uPrevious) - h : 0.0;
}
} // namespace

//==============================================================================
using Stage1 = DidurarivOvizudAvurazoroCleanPt1GeminiCore<double>;

struct Stage1::Iteration
{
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
        const double dn1 = c.g11 + y10;
        const double dn5 = c.g16 + c.g18 + y17;
        const double do2 = c.g26 + y23;
        inverseDn1 = 1.0 / dn1;
        inverseDn5 = 1.0 / dn5;
        inverseDo2 = 1.0 / do2;
        inverseK1 = 1.0 / (c.g6 + y7);
        inverseK2 = 1.0 / (c.g24 + y25);
        a10 = y10 / dn1;
        b11 = c.g11 / dn1;
        c16 = c.g16 / dn5;
        c17 = y17 / dn5;
        d23 = y23 / do2;
    }

    const double* p() const noexcept { return c.previous; }
    double vn1Of(double o1, double n2) const noexcept
    {
        return (y10 * (o1 - p()[vo1] + p()[vn1]) - c.h10 + c.g11 * n2) * inverseDn1;
    }
    double vn5Of(double n3, double n4) const noexcept
    {
        return (c.g16 * n3 + y17 * (n4 - p()[vn4] + p()[vn5]) - c.h17) * inverseDn5;
    }
    double vo2Of(double p2) const noexcept { return (y23 * (p2 - p()[vp2] + p()[vo2]) - c.h23) * inverseDo2; }

    void predict() noexcept
    {
        for (int node : {vp1, vo1, vn2, vn3, vn4, vg2, vp2, vk1, vk2})
            c.current[node] = 2.0 * c.previous[node] - c.beforePrevious[node];
    }
    void restart() noexcept
    {
        for (int node : {vp1, vo1, vn2, vn3, vn4, vg2, vp2, vk1, vk2})
            c.current[node] = c.previous[node];
    }

    void evaluate(double (&f)[7], double (*j)[7], TriodeCurrents& t1, TriodeCurrents& t2) const noexcept
    {
        const double* v = c.current;
        const double* q = p();
        t1 = evaluateTriode(c.tube1, c.input, v[vk1], v[vp1]);
        t2 = evaluateTriode(c.tube2, v[vg2], v[vk2], v[vp2]);
        const double n1 = vn1Of(v[vo1], v[vn2]);
        const double n5 = vn5Of(v[vn3], v[vn4]);
        const double o2 = vo2Of(v[vp2]);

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

        f[0] = c.g2 * (c.e0 - v[vp1]) + i3 + i4 - i5 - t1.ip;
        f[1] = i5 - c.g8 * (v[vo1] - v[vn4]) - c.g9 * v[vo1] - i10;
        f[2] = c.g11 * (n1 - v[vn2]) - c.g12 * (v[vn2] - v[vg2]) - c.g13 * (v[vn2] - v[vn3]) - i14;
        f[3] = c.g13 * (v[vn2] - v[vn3]) + i15 - c.g16 * (v[vn3] - n5);
        f[4] = c.g8 * (v[vo1] - v[vn4]) - i15 - i17;
        f[5] = c.g12 * (v[vn2] - v[vg2]) + i14 - c.g19 * v[vg2] - i20 - t2.ig;
        f[6] = c.g21 * (c.e1 - v[vp2]) + i20 + i22 - i23 - t2.ip;
        if (j == nullptr)
            return;

        for (int r = 0; r < 7; ++r)
            for (int k = 0; k < 7; ++k)
                j[r][k] = 0.0;
        j[0][0] = -c.g2 - y3 - y4 - y5 - t1.ipp;
        j[0][1] = y5;
        j[1][0] = y5;
        j[1][1] = -y5 - c.g8 - c.g9 - y10 * (1.0 - a10);
        j[1][2] = y10 * b11;
        j[1][4] = c.g8;
        j[2][1] = c.g11 * a10;
        j[2][2] = c.g11 * (b11 - 1.0) - c.g12 - c.g13 - y14;
        j[2][3] = c.g13;
        j[2][5] = c.g12 + y14;
        j[3][2] = c.g13;
        j[3][3] = -c.g13 - y15 - c.g16 * (1.0 - c16);
        j[3][4] = y15 + c.g16 * c17;
        j[4][1] = c.g8;
        j[4][3] = y15 + y17 * c16;
        j[4][4] = -c.g8 - y15 - y17 * (1.0 - c17);
        j[5][2] = c.g12 + y14;
        j[5][5] = -c.g12 - y14 - c.g19 - y20 - t2.igg;
        j[5][6] = y20 - t2.igp;
        j[6][5] = y20 - t2.ipg;
        j[6][6] = -c.g21 - y20 - y22 - y23 * (1.0 - d23) - t2.ipp;
    }

    bool iterate(double stepFactor) noexcept
    {
        ++c.iterationCounts.iterations;
        double f[7];
        double j[7][7];
        TriodeCurrents t1, t2;
        evaluate(f, j, t1, t2);
        // vo1 reaches vn4 and vn2 reaches vg2: three on either side of the diagonal.
        solveBandedLinearSystem<7, 3, 3>(j, f);
        bool converged = true;
        for (int n = 0; n < 7; ++n)
        {
            c.current[newton[n]] -= stepFactor * f[n];
            converged = converged && std::abs(f[n]) <= GeminiIterationSchedule::tolerance;
        }
        c.current[vk1] = (y7 * p()[vk1] + c.h7 + t1.ig + t1.ip) * inverseK1;
        c.current[vk2] = (y25 * p()[vk2] + c.h25 + t2.ig + t2.ip) * inverseK2;
        return converged;
    }

    void accept() noexcept
    {
        double* v = c.current;
        const double* q = p();
        v[vn1] = vn1Of(v[vo1], v[vn2]);
        v[vn5] = vn5Of(v[vn3], v[vn4]);
        v[vo2] = vo2Of(v[vp2]);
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
            c.beforePrevious[node] = c.previous[node];
            c.previous[node] = v[node];
            c.accepted[node] = v[node];
        }
        c.previousInput = c.input;
    }
};

Stage1::DidurarivOvizudAvurazoroCleanPt1GeminiCore(const CompositeTriodeModel& firstTube,
                                                   const CompositeTriodeModel& secondTube,
                                                   float sampleRateHz) noexcept
    : sampleRate(sampleRateHz), tube1(firstTube), tube2(secondTube)
{
}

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
    previousInput = 0.0;
    h3 = h4 = h5 = h7 = h10 = h14 = h15 = h17 = h20 = h22 = h23 = h25 = 0.0;
}

double Stage1::process(double x) noexcept
{
    input = x;
    ++iterationCounts.samples;
    Iteration iteration(*this);
    if (!GeminiIterationSchedule::run(iteration))
    {
        resetToIdleState();
        return idle[vg2];
    }
    iteration.accept();
    return accepted[vg2];
}

void Stage1::idleResiduals(double (&residuals)[7]) noexcept
{
    input = 0.0;
    for (int node = 0; node < numNodes; ++node)
        current[node] = idle[node];
    Iteration iteration(*this);
    TriodeCurrents t1, t2;
    iteration.evaluate(residuals, nullptr, t1, t2);
}

//==============================================================================
using Stage2 = DidurarivOvizudAvurazoroCleanPt2GeminiCore<double>;

struct Stage2::Iteration
{
    static constexpr int newton[5] = {vp1, vk1, vn1, vg2, vk2};

    Stage2& c;
    double y3, y4, y5, y7, y9, y12, y16;
    // Reciprocals of the eliminated nodes' denominators and their slopes, fixed for the sample.
    double inverseDo1, inverseDn2, inverseDo2;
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
        e5 = y5 / do1;
        e9 = (y9 + c.g8) / do1;
        f10 = c.g10 / dn2;
        f12 = y12 / dn2;
        g16 = y16 / do2;
    }

    const double* p() const noexcept { return c.previous; }
    double vo1Of(double p1, double n1) const noexcept
    {
        const double* q = p();
        return (y5 * (p1 - q[vp1] + q[vo1]) - c.h5 + y9 * (n1 - q[vn1] + q[vo1]) + c.h9 + c.g8 * n1) *
               inverseDo1;
    }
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

    void evaluate(double (&f)[5], double (*j)[5]) const noexcept
    {
        const double* v = c.current;
        const double* q = p();
        const TriodeCurrents t1 = evaluateTriode(c.tube1, c.input, v[vk1], v[vp1]);
        const TriodeCurrents t2 = evaluateTriode(c.tube2, v[vg2], v[vk2], c.e1);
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
        f[3] = i12 + c.g13 * (c.e1 - v[vg2]) - c.g14 * v[vg2] - t2.ig;
        f[4] = t2.ig + t2.ip - c.g15 * v[vk2] - i16;
        if (j == nullptr)
            return;

        for (int r = 0; r < 5; ++r)
            for (int k = 0; k < 5; ++k)
                j[r][k] = 0.0;
        j[0][0] = -c.g2 - y3 - y4 - y5 * (1.0 - e5) - t1.ipp;
        j[0][1] = -t1.ipk;
        j[0][2] = y5 * e9;
        j[1][0] = t1.ipp + t1.igp;
        j[1][1] = t1.ipk + t1.igk - c.g6 - y7;
        j[2][0] = (c.g8 + y9) * e5;
        j[2][2] = (c.g8 + y9) * (e9 - 1.0) - c.g10 * (1.0 - f10);
        j[2][3] = c.g10 * f12;
        j[3][2] = y12 * f10;
        j[3][3] = y12 * (f12 - 1.0) - c.g13 - c.g14 - t2.igg;
        j[3][4] = -t2.igk;
        j[4][3] = t2.igg + t2.ipg;
        j[4][4] = t2.igk + t2.ipk - c.g15 - y16 * (1.0 - g16);
    }

    bool iterate(double stepFactor) noexcept
    {
        ++c.iterationCounts.iterations;
        double f[5];
        double j[5][5];
        evaluate(f, j);
        solveBandedLinearSystem<5, 2, 2>(j, f);
        bool converged = true;
        for (int n = 0; n < 5; ++n)
        {
            c.current[newton[n]] -= stepFactor * f[n];
            converged = converged && std::abs(f[n]) <= GeminiIterationSchedule::tolerance;
        }
        return converged;
    }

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
    : sampleRate(sampleRateHz), tube1(firstTube), tube2(secondTube)
{
}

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
        return idle[vk2];
    }
    iteration.accept();
    return accepted[vk2];
}

void Stage2::idleResiduals(double (&residuals)[5]) noexcept
{
    input = 0.0;
    for (int node = 0; node < numNodes; ++node)
        current[node] = idle[node];
    Iteration iteration(*this);
    iteration.evaluate(residuals, nullptr);
}

} // namespace Pyravin
