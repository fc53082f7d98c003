#include "models/generation4/jcm800/MarshallJCM800HotModV2GeminiCore.h"

#include "pyravin_core/text/StringBuilder.h"

namespace Pyravin
{

using Core = MarshallJCM800HotModV2GeminiCore<double, SSE2>;
using Packed = Core::Packed;

namespace
{
/** True when |d| <= tolerance in every lane; a NaN lane fails. */
inline bool withinTolerance(const Packed& d, __m128d tolerance) noexcept
{
    const __m128d magnitudeMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    const __m128d low = _mm_cmple_pd(_mm_and_pd(d.low, magnitudeMask), tolerance);
    const __m128d high = _mm_cmple_pd(_mm_and_pd(d.high, magnitudeMask), tolerance);
    return _mm_movemask_pd(_mm_and_pd(low, high)) == 3;
}

inline bool allWithinTolerance(__m128d tolerance, const Packed& d0, const Packed& d1, const Packed& d2,
                               const Packed& d3, const Packed& d4, const Packed& d5,
                               const Packed& d6) noexcept
{
    return withinTolerance(d0, tolerance) && withinTolerance(d1, tolerance) &&
           withinTolerance(d2, tolerance) && withinTolerance(d3, tolerance) &&
           withinTolerance(d4, tolerance) && withinTolerance(d5, tolerance) && withinTolerance(d6, tolerance);
}

const char* const nodeLabels[Core::numNodes] = {"] vp1 = ", "] vk1 = ", "] vo1 = ", "] vn1 = ",  "] vn2 = ",
                                                "] vg2 = ", "] vp2 = ", "] vk2 = ", "] vlk2 = ", "] vo2 = "};
} // namespace

Core::MarshallJCM800HotModV2GeminiCore(const TriodeModel& firstTriode, const TriodeModel& secondTriode,
                                       float sampleRateHz) noexcept
    : firstTriodeModels(&firstTriode), secondTriodeModels(&secondTriode),
      sampleRate(sampleRateHz), outputNodeIndex{vg2Node, vg2Node, vg2Node, vg2Node}, stepFactor(0.72),
      maxIterations(9), tolerance(0.001f)
{
}

void Core::setComponents(int stage, const double (&c)[numComponents]) noexcept
{
    vb1.set(stage, c[0]);
    gp1.set(stage, conductance(c[1]));
    gk1.set(stage, conductance(c[2]));
    cp1.set(stage, c[3]);
    cgp1.set(stage, c[4]);
    ck1.set(stage, c[5]);
    cc1.set(stage, c[6]);
    gc1.set(stage, conductance(c[7]));
    gs1.set(stage, conductance(c[8]));
    gs2.set(stage, conductance(c[9]));
    gsh.set(stage, conductance(c[10]));
    gg2.set(stage, conductance(c[11]));
    cs1.set(stage, c[12]);
    cs2.set(stage, c[13]);
    gst2.set(stage, conductance(c[14]));
    vb2.set(stage, c[15]);
    gp2.set(stage, conductance(c[16]));
    gk2.set(stage, conductance(c[17]));
    cp2.set(stage, c[18]);
    cgp2.set(stage, c[19]);
    ck2.set(stage, c[20]);
    glk2.set(stage, conductance(c[21]));
    cc2.set(stage, c[22]);
    gl2.set(stage, conductance(c[23]));
}

void Core::setIdleState(int stage, const SingleStageVoltageState& state, bool resetMemory) noexcept
{
    const double* values = &state.vp1;
    for (int node = 0; node < numNodes; ++node)
        idleState[node].set(stage, values[node]);
    if (resetMemory)
        resetToIdleState();
}

void Core::resetToIdleState() noexcept
{
    previousInput = Packed();
    for (int node = 0; node < numNodes; ++node)
    {
        nodes[node].previous = idleState[node];
        nodes[node].beforePrevious = idleState[node];
    }
    for (Packed& state : capacitorStates)
        state = Packed();
    laneInputs = Packed();
    for (int node = 0; node < numNodes; ++node)
        lastSolution[node] = Packed();
}

void Core::abandonSample() noexcept
{
    resetToIdleState();
    lastSolution = idleState;
}

void Core::process(double x) noexcept
{
    laneInputs.set(0, x);
    input = laneInputs;

    const Packed one(1.0);
    const Packed twoFs(2.0 * static_cast<double>(sampleRate));

    // Companion conductances of the capacitors.
    const Packed Gcp1 = cp1 * twoFs, Gcgp1 = cgp1 * twoFs, Gcc1 = cc1 * twoFs, Gck1 = ck1 * twoFs;
    const Packed Gcs1 = cs1 * twoFs, Gcs2 = cs2 * twoFs, Gcgp2 = cgp2 * twoFs, Gcp2 = cp2 * twoFs;
    const Packed Gcc2 = cc2 * twoFs, Gck2 = ck2 * twoFs;

    // Accepted voltages of the last sample.
    const Packed pvp1 = nodes[vp1Node].previous, pvk1 = nodes[vk1Node].previous,
                 pvo1 = nodes[vo1Node].previous;
    const Packed pvn1 = nodes[vn1Node].previous, pvn2 = nodes[vn2Node].previous,
                 pvg2 = nodes[vg2Node].previous;
    const Packed pvp2 = nodes[vp2Node].previous, pvk2 = nodes[vk2Node].previous;
    const Packed pvlk2 = nodes[vlk2Node].previous, pvo2 = nodes[vo2Node].previous;
    const Packed u = input;
    const Packed pu = previousInput;
    const Packed* s = capacitorStates;

    // Each capacitor current is G d + k, d the present terminal difference, k = -G d' - state.
    const Packed kcp1 = Gcp1 * pvp1 - s[cp1State];
    const Packed kcgp1 = -(Gcgp1 * (pu - pvp1)) - s[cgp1State];
    const Packed kcc1 = -(Gcc1 * (pvp1 - pvo1)) - s[cc1State];
    const Packed kck1 = -(Gck1 * pvk1) - s[ck1State];
    const Packed kcs1 = -(Gcs1 * (pvo1 - pvn1)) - s[cs1State];
    const Packed kcs2 = -(Gcs2 * (pvn1 - pvn2)) - s[cs2State];
    const Packed kcgp2 = -(Gcgp2 * (pvg2 - pvp2)) - s[cgp2State];
    const Packed kcp2 = Gcp2 * pvp2 - s[cp2State];
    const Packed kcc2 = -(Gcc2 * (pvp2 - pvo2)) - s[cc2State];
    const Packed kck2 = -(Gck2 * (pvk2 - pvlk2)) - s[ck2State];

    // Eliminated nodes, linear in the solved ones: vn1 = a vo1 + b vn2 + cn, vlk2 = lambda vk2 + cl,
    // vo2 = rho vp2 + co.
    const Packed gcs1 = gs1 + Gcs1, gcs2 = gs2 + Gcs2;
    const Packed inverseD = one / (gcs1 + gcs2);
    const Packed a = gcs1 * inverseD, b = gcs2 * inverseD;
    const Packed cn = (Gcs1 * (pvn1 - pvo1) + Gcs2 * (pvn1 - pvn2) - s[cs1State] + s[cs2State]) * inverseD;
    const Packed inverseLk = one / (glk2 + Gck2);
    const Packed lambda = Gck2 * inverseLk;
    const Packed cl = (Gck2 * (pvlk2 - pvk2) - s[ck2State]) * inverseLk;
    const Packed inverseO = one / (gl2 + Gcc2);
    const Packed rho = Gcc2 * inverseO;
    const Packed co = (Gcc2 * (pvo2 - pvp2) - s[cc2State]) * inverseO;

    // Parts of the Jacobian that do not depend on the valves.
    const Packed gcc1 = gc1 + Gcc1;
    const Packed j11Linear = -(gp1 + gc1 + Gcp1 + Gcgp1 + Gcc1);
    const Packed j22Linear = -(gk1 + Gck1);
    const Packed j33 = -gcc1 - gcs1 * (one - a);
    const Packed j34 = gcs1 * b;
    const Packed j43 = gcs2 * a;
    const Packed j44 = -(gcs2 * (one - b)) - gst2 - gsh;
    const Packed j55Linear = -(gst2 + gg2 + Gcgp2);
    const Packed j66Linear = -(gp2 + Gcp2 + Gcgp2 + Gcc2 * (one - rho));
    const Packed j77Linear = -(gk2 + Gck2 * (one - lambda));
    const Packed gp1vb1 = gp1 * vb1, gp2vb2 = gp2 * vb2;

    // Linear prediction from the last two samples.
    Packed vp1 = pvp1 + pvp1 - nodes[vp1Node].beforePrevious;
    Packed vk1 = pvk1 + pvk1 - nodes[vk1Node].beforePrevious;
    Packed vo1 = pvo1 + pvo1 - nodes[vo1Node].beforePrevious;
    Packed vn2 = pvn2 + pvn2 - nodes[vn2Node].beforePrevious;
    Packed vg2 = pvg2 + pvg2 - nodes[vg2Node].beforePrevious;
    Packed vp2 = pvp2 + pvp2 - nodes[vp2Node].beforePrevious;
    Packed vk2 = pvk2 + pvk2 - nodes[vk2Node].beforePrevious;

    const __m128d toleranceLanes = _mm_set1_pd(static_cast<double>(tolerance));
    const auto& grid1 = *firstTriodeModels->gridCurrentModel;
    const auto& plate1 = *firstTriodeModels->plateCurrentModel;
    const auto& grid2 = *secondTriodeModels->gridCurrentModel;
    const auto& plate2 = *secondTriodeModels->plateCurrentModel;

    Packed step = one;
    int32_t iteration = 0;
    int32_t budget = maxIterations;
    for (;;)
    {
        if (iteration > budget)
        {
            // Restart from the last accepted sample with a shorter step and twice the budget.
            vp1 = pvp1;
            vk1 = pvk1;
            vo1 = pvo1;
            vn2 = pvn2;
            vg2 = pvg2;
            vp2 = pvp2;
            vk2 = pvk2;
            step = step * stepFactor;
            budget = budget * 2;
            iteration = 0;
            if (budget >= abandonBudget)
            {
                abandonSample();
                return;
            }
        }

        Packed ig1, ig1g, ig1k, ig1p, ip1, ip1g, ip1k, ip1p;
        Packed ig2, ig2g, ig2k, ig2p, ip2, ip2g, ip2k, ip2p;
        grid1.calculateGridCurrentAndDerivatives(u, vk1, vp1, ig1, ig1g, ig1k, ig1p);
        plate1.calculatePlateCurrentAndDerivatives(u, vk1, vp1, ip1, ip1g, ip1k, ip1p);
        grid2.calculateGridCurrentAndDerivatives(vg2, vk2, vp2, ig2, ig2g, ig2k, ig2p);
        plate2.calculatePlateCurrentAndDerivatives(vg2, vk2, vp2, ip2, ip2g, ip2k, ip2p);

        const Packed vn1 = a * vo1 + b * vn2 + cn;
        const Packed vlk2 = lambda * vk2 + cl;
        const Packed vo2 = rho * vp2 + co;

        const Packed icp1 = kcp1 - Gcp1 * vp1;
        const Packed icgp1 = Gcgp1 * (u - vp1) + kcgp1;
        const Packed icc1 = Gcc1 * (vp1 - vo1) + kcc1;
        const Packed ick1 = Gck1 * vk1 + kck1;
        const Packed ics1 = Gcs1 * (vo1 - vn1) + kcs1;
        const Packed ics2 = Gcs2 * (vn1 - vn2) + kcs2;
        const Packed icgp2 = Gcgp2 * (vg2 - vp2) + kcgp2;
        const Packed icp2 = kcp2 - Gcp2 * vp2;
        const Packed icc2 = Gcc2 * (vp2 - vo2) + kcc2;
        const Packed ick2 = Gck2 * (vk2 - vlk2) + kck2;

        // Currents into each solved node.
        const Packed ist2 = gst2 * (vn2 - vg2);
        const Packed r1 = icp1 + icgp1 + gp1vb1 - gp1 * vp1 - gc1 * (vp1 - vo1) - icc1 - ip1;
        const Packed r2 = ip1 + ig1 - gk1 * vk1 - ick1;
        const Packed r3 = icc1 + gc1 * (vp1 - vo1) - gs1 * (vo1 - vn1) - ics1;
        const Packed r4 = ics2 + gs2 * (vn1 - vn2) - ist2 - gsh * vn2;
        const Packed r5 = ist2 - gg2 * vg2 - icgp2 - ig2;
        const Packed r6 = icp2 + gp2vb2 - gp2 * vp2 + icgp2 - icc2 - ip2;
        const Packed r7 = ip2 + ig2 - gk2 * vk2 - ick2;

        // Jacobian entries that carry valve derivatives.
        const Packed j11 = j11Linear - ip1p;
        const Packed j12 = -ip1k;
        const Packed j21 = ip1p + ig1p;
        const Packed j22 = ip1k + ig1k + j22Linear;
        const Packed j55 = j55Linear - ig2g;
        const Packed j56 = Gcgp2 - ig2p;
        const Packed j57 = -ig2k;
        const Packed j65 = Gcgp2 - ip2g;
        const Packed j66 = j66Linear - ip2p;
        const Packed j67 = -ip2k;
        const Packed j75 = ip2g + ig2g;
        const Packed j76 = ip2p + ig2p;
        const Packed j77 = ip2k + ig2k + j77Linear;

        // Elimination along the chain: first triode block (vp1, vk1) into vo1, vo1 into vn2, vn2 into the
        // second triode block (vg2, vp2, vk2), which is solved by Cramer's rule; then back-substitution.
        const Packed inverseDetA = one / (j11 * j22 - j12 * j21);
        const Packed alpha1 = (j22 * r1 - j12 * r2) * inverseDetA;
        const Packed beta1 = -(j22 * gcc1) * inverseDetA;
        const Packed alpha2 = (j11 * r2 - j21 * r1) * inverseDetA;
        const Packed beta2 = j21 * gcc1 * inverseDetA;

        const Packed inverseE3 = one / (j33 + gcc1 * beta1);
        const Packed gamma = (r3 - gcc1 * alpha1) * inverseE3;
        const Packed delta = -(j34 * inverseE3);

        const Packed inverseE4 = one / (j44 + j43 * delta);
        const Packed epsilon = (r4 - j43 * gamma) * inverseE4;
        const Packed zeta = -(gst2 * inverseE4);

        const Packed c11 = j55 + gst2 * zeta;
        const Packed r5r = r5 - gst2 * epsilon;
        const Packed m11 = j66 * j77 - j67 * j76;
        const Packed m12 = j65 * j77 - j67 * j75;
        const Packed m13 = j65 * j76 - j66 * j75;
        const Packed inverseDet = one / (c11 * m11 - j56 * m12 + j57 * m13);
        const Packed q1 = r6 * j77 - j67 * r7;
        const Packed q2 = r6 * j76 - j66 * r7;
        const Packed q3 = j65 * r7 - r6 * j75;
        const Packed dvg2 = (r5r * m11 - j56 * q1 + j57 * q2) * inverseDet;
        const Packed dvp2 = (c11 * q1 - r5r * m12 + j57 * q3) * inverseDet;
        const Packed dvk2 = (-(c11 * q2) - j56 * q3 + r5r * m13) * inverseDet;
        const Packed dvn2 = epsilon + zeta * dvg2;
        const Packed dvo1 = gamma + delta * dvn2;
        const Packed dvp1 = alpha1 + beta1 * dvo1;
        const Packed dvk1 = alpha2 + beta2 * dvo1;

        vp1 -= step * dvp1;
        vk1 -= step * dvk1;
        vo1 -= step * dvo1;
        vn2 -= step * dvn2;
        vg2 -= step * dvg2;
        vp2 -= step * dvp2;
        vk2 -= step * dvk2;
        ++iteration;

        if (allWithinTolerance(toleranceLanes, dvp1, dvk1, dvo1, dvn2, dvg2, dvp2, dvk2))
            break;
    }

    // Accept: the eliminated nodes and the capacitor currents at the final voltages, then shift the history.
    const Packed vn1 = a * vo1 + b * vn2 + cn;
    const Packed vlk2 = lambda * vk2 + cl;
    const Packed vo2 = rho * vp2 + co;

    Packed* state = capacitorStates;
    state[cp1State] = kcp1 - Gcp1 * vp1;
    state[cgp1State] = Gcgp1 * (u - vp1) + kcgp1;
    state[cc1State] = Gcc1 * (vp1 - vo1) + kcc1;
    state[ck1State] = Gck1 * vk1 + kck1;
    state[cs1State] = Gcs1 * (vo1 - vn1) + kcs1;
    state[cs2State] = Gcs2 * (vn1 - vn2) + kcs2;
    state[cgp2State] = Gcgp2 * (vg2 - vp2) + kcgp2;
    state[cp2State] = kcp2 - Gcp2 * vp2;
    state[cc2State] = Gcc2 * (vp2 - vo2) + kcc2;
    state[ck2State] = Gck2 * (vk2 - vlk2) + kck2;

    const Packed solution[numNodes] = {vp1, vk1, vo1, vn1, vn2, vg2, vp2, vk2, vlk2, vo2};
    for (int node = 0; node < numNodes; ++node)
    {
        NodeHistory& history = nodes[node];
        history.current = solution[node];
        history.beforePrevious = history.previous;
        history.previous = solution[node];
        lastSolution[node] = solution[node];
    }
    previousInput = input;
}

String Core::VoltageState::toString() const
{
    StringBuilder builder;
    for (int stage = 0; stage < numStages; ++stage)
    {
        for (int node = 0; node < numNodes; ++node)
        {
            builder.newLine(1);
            builder.append(String("[") + stage + nodeLabels[node] +
                           String::valueOf((*this)[node].get(stage), "%.15f") + ";");
        }
        builder.newLine(1);
    }
    return builder.toString();
}

} // namespace Pyravin
