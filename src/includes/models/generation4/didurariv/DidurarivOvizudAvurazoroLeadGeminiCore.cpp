#include "models/generation4/didurariv/DidurarivOvizudAvurazoroLeadGeminiCore.h"

#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTapers.h"
#include "models/generation4/gemini/BandedLinearSolve.h"
#include "models/generation4/gemini/GeminiIterationSchedule.h"

#include <cmath>

namespace Pyravin
{

using Core = DidurarivOvizudAvurazoroLeadGeminiCore;
using Packed = Core::Packed;

namespace
{
/** The iterated nodes in the order of the residuals and the Jacobian's columns. */
constexpr int iterated[7] = {Core::vp1Node, Core::vk1Node, Core::vo1Node, Core::vn1Node,
                             Core::vg2Node, Core::vp2Node, Core::vk2Node};

Packed atLeast(const Packed& v, const Packed& floor) noexcept
{
    return select(greaterOrEqual(v, floor), v, floor);
}

bool allWithin(const Packed& d, double tolerance) noexcept
{
    // |d| <= tolerance in every lane; a NaN lane compares false.
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    const __m128d t = _mm_set1_pd(tolerance);
    const __m128d low = _mm_cmple_pd(_mm_and_pd(d.low, magnitude), t);
    const __m128d high = _mm_cmple_pd(_mm_and_pd(d.high, magnitude), t);
    return _mm_movemask_pd(_mm_and_pd(low, high)) == 3;
}
} // namespace

/** One sample's solve: companion conductances, eliminated nodes, residuals and Jacobian. */
struct Core::Iteration
{
    Core& core;
    Packed y3, y4, y5, y7, y13, y14, y15, y20, y21, y22, y23, y26;
    Packed inverseD4, inverseD8, inverseD9; // of the denominators of vn2, vlk2, vo2
    // The Jacobian's entries that depend on the components and the rate only.
    Packed j00, j11, j22, j23, j33, j34, j44, j55, j66;

    explicit Iteration(Core& c) noexcept : core(c)
    {
        const Packed k(2.0 * static_cast<double>(c.sampleRate));
        y3 = k * c.c3;
        y4 = k * c.c4;
        y5 = k * c.c5;
        y7 = k * c.c7;
        y13 = k * c.c13;
        y14 = k * c.c14;
        y15 = k * c.c15;
        y20 = k * c.c20;
        y21 = k * c.c21;
        y22 = k * c.c22;
        y23 = k * c.c23;
        y26 = k * c.c26;
        const Packed one(1.0);
        inverseD4 = one / (c.g11 + y14 + c.g16 + c.g12);
        inverseD8 = one / (y22 + y26 + c.g25);
        inverseD9 = one / (c.g24 + y23);
        const Packed s = c.g11 + y14;
        const Packed g913 = c.g9 + y13;
        j00 = -(c.g1 + c.g6 + y3 + y4 + y7);
        j11 = -(c.g2 + y5);
        j22 = -(c.g6 + y7 + c.g8 + g913);
        j23 = g913;
        j33 = -(g913 + c.g10) - s * (one - s * inverseD4);
        j34 = s * c.g16 * inverseD4;
        j44 = -c.g16 * (one - c.g16 * inverseD4) - y21 - y15;
        j55 = -(c.g18 + y20 + y21) - y23 * (one - y23 * inverseD9);
        j66 = -c.g19 - y22 * (one - y22 * inverseD8);
    }

    const Packed* p() const noexcept { return core.previous; }

    Packed vn2(const Packed& vn1, const Packed& vg2) const noexcept
    {
        return (core.g11 * vn1 + y14 * (vn1 - p()[vn1Node] + p()[vn2Node]) - core.h14 + core.g16 * vg2) *
               inverseD4;
    }
    Packed vo2(const Packed& vp2) const noexcept
    {
        return (y23 * (vp2 - p()[vp2Node] + p()[vo2Node]) - core.h23) * inverseD9;
    }
    Packed vlk2(const Packed& vk2) const noexcept
    {
        return (y22 * (vk2 - p()[vk2Node] + p()[vlk2Node]) - core.h22 + y26 * p()[vlk2Node] + core.h26) *
               inverseD8;
    }

    void predict() noexcept
    {
        for (int node : iterated)
            core.current[node] = Packed(2.0) * core.previous[node] - core.beforePrevious[node];
    }

    void restart() noexcept
    {
        for (int node : iterated)
            core.current[node] = core.previous[node];
    }

    /** Residuals (sum of currents into each iterated node) and, when wanted, the Jacobian. */
    void evaluate(Packed (&f)[7], Packed (*j)[7]) noexcept
    {
        Core& c = core;
        const Packed* v = c.current;
        const Packed& vg1 = c.input;
        const Packed &vp1 = v[vp1Node], &vk1 = v[vk1Node], &vo1 = v[vo1Node], &vn1 = v[vn1Node];
        const Packed &vg2 = v[vg2Node], &vp2 = v[vp2Node], &vk2 = v[vk2Node];
        const Packed n2 = vn2(vn1, vg2);
        const Packed o2 = vo2(vp2);
        const Packed lk2 = vlk2(vk2);

        Packed ig1, ig1g, ig1k, ig1p, ip1, ip1g, ip1k, ip1p, ig2, ig2g, ig2k, ig2p, ip2, ip2g, ip2k, ip2p;
        c.firstModels.gridCurrentModel->calculateGridCurrentAndDerivatives(vg1, vk1, vp1, ig1, ig1g, ig1k,
                                                                           ig1p);
        c.firstModels.plateCurrentModel->calculatePlateCurrentAndDerivatives(vg1, vk1, atLeast(vp1, vk1), ip1,
                                                                             ip1g, ip1k, ip1p);
        c.secondModels.gridCurrentModel->calculateGridCurrentAndDerivatives(vg2, vk2, vp2, ig2, ig2g, ig2k,
                                                                            ig2p);
        c.secondModels.plateCurrentModel->calculatePlateCurrentAndDerivatives(vg2, vk2, atLeast(vp2, vk2),
                                                                              ip2, ip2g, ip2k, ip2p);
        // Below its cathode a plate draws no current, whatever the grid and cathode do.
        const Packed conducting1 = greaterOrEqual(vp1, vk1);
        const Packed conducting2 = greaterOrEqual(vp2, vk2);
        ip1g = maskedBy(ip1g, conducting1);
        ip1k = maskedBy(ip1k, conducting1);
        ip1p = maskedBy(ip1p, conducting1);
        ip2g = maskedBy(ip2g, conducting2);
        ip2k = maskedBy(ip2k, conducting2);
        ip2p = maskedBy(ip2p, conducting2);

        const Packed* q = p();
        const Packed i3 = y3 * (q[vp1Node] - vp1) - c.h3;
        const Packed i4 = y4 * ((vg1 - vp1) - (c.previousInput - q[vp1Node])) - c.h4;
        const Packed i5 = y5 * (vk1 - q[vk1Node]) - c.h5;
        const Packed i7 = y7 * ((vp1 - vo1) - (q[vp1Node] - q[vo1Node])) - c.h7;
        const Packed i13 = y13 * ((vo1 - vn1) - (q[vo1Node] - q[vn1Node])) - c.h13;
        const Packed i14 = y14 * ((vn1 - n2) - (q[vn1Node] - q[vn2Node])) - c.h14;
        const Packed i15 = y15 * (vg2 - q[vg2Node]) - c.h15;
        const Packed i20 = y20 * (q[vp2Node] - vp2) - c.h20;
        const Packed i21 = y21 * ((vg2 - vp2) - (q[vg2Node] - q[vp2Node])) - c.h21;
        const Packed i22 = y22 * ((vk2 - lk2) - (q[vk2Node] - q[vlk2Node])) - c.h22;
        const Packed i23 = y23 * ((vp2 - o2) - (q[vp2Node] - q[vo2Node])) - c.h23;

        f[0] = i4 + i3 + c.g1 * (c.e1 - vp1) - c.g6 * (vp1 - vo1) - i7 - ip1;
        f[1] = ip1 + ig1 - c.g2 * vk1 - i5;
        f[2] = i7 + c.g6 * (vp1 - vo1) - c.g8 * vo1 - c.g9 * (vo1 - vn1) - i13;
        f[3] = i13 + c.g9 * (vo1 - vn1) - c.g11 * (vn1 - n2) - c.g10 * vn1 - i14;
        f[4] = c.g16 * (n2 - vg2) - i21 - i15 - ig2;
        f[5] = i20 + c.g18 * (c.e2 - vp2) + i21 - i23 - ip2;
        f[6] = ig2 + ip2 - c.g19 * vk2 - i22;
        if (j == nullptr)
            return;

        // Every entry of the band is written: the couplings below and the zeros between them.
        const Packed zero;
        const Packed g67 = c.g6 + y7;
        j[1][2] = j[1][3] = j[2][1] = j[2][4] = j[3][1] = j[3][5] = j[4][2] = j[5][3] = zero;
        j[0][0] = j00 - ip1p;
        j[0][1] = -ip1k;
        j[0][2] = g67;
        j[1][0] = ip1p + ig1p;
        j[1][1] = ip1k + ig1k + j11;
        j[2][0] = g67;
        j[2][2] = j22;
        j[2][3] = j23;
        j[3][2] = j23;
        j[3][3] = j33;
        j[3][4] = j34;
        j[4][3] = j34;
        j[4][4] = j44 - ig2g;
        j[4][5] = y21 - ig2p;
        j[4][6] = -ig2k;
        j[5][4] = y21 - ip2g;
        j[5][5] = j55 - ip2p;
        j[5][6] = -ip2k;
        j[6][4] = ig2g + ip2g;
        j[6][5] = ig2p + ip2p;
        j[6][6] = ig2k + ip2k + j66;
    }

    bool iterate(double stepFactor) noexcept
    {
        Packed f[7];
        Packed j[7][7];
        evaluate(f, j);
        // Band of the chain {vp1, vk1} - vo1 - vn1 - {vg2, vp2, vk2}: two on either side of the diagonal.
        solveBandedLinearSystem<7, 2, 2>(j, f);
        const Packed factor(stepFactor);
        bool converged = true;
        for (int n = 0; n < 7; ++n)
        {
            core.current[iterated[n]] = core.current[iterated[n]] - factor * f[n];
            converged = converged && allWithin(f[n], GeminiIterationSchedule::tolerance);
        }
        return converged;
    }

    void accept() noexcept
    {
        Core& c = core;
        Packed* v = c.current;
        const Packed* q = p();
        v[vn2Node] = vn2(v[vn1Node], v[vg2Node]);
        v[vo2Node] = vo2(v[vp2Node]);
        v[vlk2Node] = vlk2(v[vk2Node]);

        const auto history = [](const Packed& y, const Packed& u, const Packed& uPrevious, Packed& h)
        { h = y * (u - uPrevious) - h; };
        history(y3, -v[vp1Node], -q[vp1Node], c.h3);
        history(y4, c.input - v[vp1Node], c.previousInput - q[vp1Node], c.h4);
        history(y5, v[vk1Node], q[vk1Node], c.h5);
        history(y7, v[vp1Node] - v[vo1Node], q[vp1Node] - q[vo1Node], c.h7);
        history(y13, v[vo1Node] - v[vn1Node], q[vo1Node] - q[vn1Node], c.h13);
        history(y14, v[vn1Node] - v[vn2Node], q[vn1Node] - q[vn2Node], c.h14);
        history(y15, v[vg2Node], q[vg2Node], c.h15);
        history(y20, -v[vp2Node], -q[vp2Node], c.h20);
        history(y21, v[vg2Node] - v[vp2Node], q[vg2Node] - q[vp2Node], c.h21);
        history(y22, v[vk2Node] - v[vlk2Node], q[vk2Node] - q[vlk2Node], c.h22);
        history(y23, v[vp2Node] - v[vo2Node], q[vp2Node] - q[vo2Node], c.h23);
        history(y26, v[vlk2Node], q[vlk2Node], c.h26);

        for (int node = 0; node < numNodes; ++node)
        {
            c.beforePrevious[node] = c.previous[node];
            c.previous[node] = v[node];
            c.outputs[node] = v[node];
        }
        c.previousInput = c.input;
    }
};

Core::DidurarivOvizudAvurazoroLeadGeminiCore(const TriodeModel& firstTriode, const TriodeModel& secondTriode,
                                             float sampleRateHz) noexcept
    : sampleRate(sampleRateHz), firstModels(firstTriode), secondModels(secondTriode)
{
}

void Core::setComponents(int lane, const DidurarivOvizudAvurazoroData::LeadStageComponents& r) noexcept
{
    using DidurarivOvizudAvurazoroTapers::conductance;
    e1.set(lane, r.supply1);
    g1.set(lane, conductance(r.plateLoad1));
    g2.set(lane, conductance(r.cathodeResistor1));
    c3.set(lane, r.plateCapacitance1);
    c4.set(lane, r.gridPlateCapacitance1);
    c5.set(lane, r.cathodeCapacitor1);
    g6.set(lane, conductance(r.couplingResistor));
    c7.set(lane, r.couplingCapacitor);
    g8.set(lane, conductance(r.outputShunt));
    g9.set(lane, conductance(r.seriesResistor));
    g10.set(lane, conductance(r.dividerShunt));
    g11.set(lane, conductance(r.dividerUpper));
    g12.set(lane, conductance(r.dividerLower));
    c13.set(lane, r.seriesCapacitor);
    c14.set(lane, r.dividerCapacitor);
    c15.set(lane, r.gridCapacitance2);
    g16.set(lane, conductance(r.gridStopper2));
    e2.set(lane, r.supply2);
    g18.set(lane, conductance(r.plateLoad2));
    g19.set(lane, conductance(r.cathodeResistor2));
    c20.set(lane, r.plateCapacitance2);
    c21.set(lane, r.gridPlateCapacitance2);
    c22.set(lane, r.cathodeCapacitor2);
    c23.set(lane, r.outputCapacitor2);
    g24.set(lane, conductance(r.outputLoad2));
    g25.set(lane, conductance(r.cathodeFootResistor2));
    c26.set(lane, r.cathodeFootCapacitor2);
}

void Core::setIdleState(int lane, const SingleStageVoltageState& state, bool resetMemory) noexcept
{
    const double values[numNodes] = {state.vp1, state.vk1, state.vo1, state.vn1,  state.vn2,
                                     state.vg2, state.vp2, state.vk2, state.vlk2, state.vo2};
    for (int node = 0; node < numNodes; ++node)
        idle[node].set(lane, values[node]);
    if (resetMemory)
        resetToIdleState();
}

void Core::resetToIdleState() noexcept
{
    for (int node = 0; node < numNodes; ++node)
    {
        previous[node] = idle[node];
        beforePrevious[node] = idle[node];
        current[node] = idle[node];
        outputs[node] = idle[node];
    }
    previousInput = Packed();
    inputs = Packed();
    input = Packed();
    h3 = h4 = h5 = h7 = h13 = h14 = h15 = h20 = h21 = h22 = h23 = h26 = Packed();
}

bool Core::process(double x) noexcept
{
    inputs.set(0, x);
    input = inputs;
    Iteration iteration(*this);
    if (!GeminiIterationSchedule::run(iteration))
    {
        resetToIdleState();
        return false;
    }
    iteration.accept();
    return true;
}

void Core::idleResiduals(Packed (&residuals)[7]) noexcept
{
    Iteration iteration(*this);
    for (int node = 0; node < numNodes; ++node)
        current[node] = idle[node];
    iteration.evaluate(residuals, nullptr);
}

} // namespace Pyravin
