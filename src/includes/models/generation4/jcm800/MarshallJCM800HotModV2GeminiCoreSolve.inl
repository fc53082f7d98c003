// The per-sample Newton solve of MarshallJCM800HotModV2GeminiCore, written once for any four-lane vector
// type. MarshallJCM800HotModV2GeminiCore.cpp includes it once per instruction set, each time in its own
// internal namespace that provides: the vector type V with + - * / and unary -, broadcast(double),
// load(const Packed&), loadHalves(const Packed&) (for a Packed last written half by half), store(const V&,
// Packed&) and within(const V&, double) (|v| <= tolerance in every lane, false for NaN). Models is a policy
// with firstGrid, firstPlate, secondGrid and secondPlate, each (vg, vk, vp, current, by vg, by vk, by vp). No
// include guard on purpose.

/**
    Solves one sample from core.input; on convergence writes the eliminated nodes, the capacitor states,
    the node histories and lastSolution and returns true. Returns false, touching nothing but the
    iterates, when the third attempt fails.
*/
template <typename Models>
bool solveSample(Core& core, const Models& models) noexcept
{

    const V one = broadcast(1.0);
    const Core::SampleConstants& k = core.getSampleConstants();

    // The stored conductances the solve uses, and the constants that follow from the components and the
    // rate alone.
    const V gs1 = load(core.gs1), gs2 = load(core.gs2), gst2 = load(core.gst2);
    const V Gcp1 = load(k.Gcp1), Gcgp1 = load(k.Gcgp1), Gcc1 = load(k.Gcc1), Gck1 = load(k.Gck1);
    const V Gcs1 = load(k.Gcs1), Gcs2 = load(k.Gcs2), Gcgp2 = load(k.Gcgp2), Gcp2 = load(k.Gcp2);
    const V Gcc2 = load(k.Gcc2), Gck2 = load(k.Gck2);

    // Accepted voltages of the last sample.
    const V pvp1 = load(core.nodes[Core::vp1Node].previous), pvk1 = load(core.nodes[Core::vk1Node].previous),
            pvo1 = load(core.nodes[Core::vo1Node].previous);
    const V pvn1 = load(core.nodes[Core::vn1Node].previous), pvn2 = load(core.nodes[Core::vn2Node].previous),
            pvg2 = load(core.nodes[Core::vg2Node].previous);
    const V pvp2 = load(core.nodes[Core::vp2Node].previous), pvk2 = load(core.nodes[Core::vk2Node].previous);
    const V pvlk2 = load(core.nodes[Core::vlk2Node].previous),
            pvo2 = load(core.nodes[Core::vo2Node].previous);
    const V u = loadHalves(core.input);
    const V pu = load(core.previousInput);

    // Capacitor states: each capacitor's current at the last accepted sample.
    const V scp1 = load(core.capacitorStates[Core::cp1State]),
            scgp1 = load(core.capacitorStates[Core::cgp1State]),
            scc1 = load(core.capacitorStates[Core::cc1State]),
            sck1 = load(core.capacitorStates[Core::ck1State]),
            scs1 = load(core.capacitorStates[Core::cs1State]);
    const V scs2 = load(core.capacitorStates[Core::cs2State]),
            scgp2 = load(core.capacitorStates[Core::cgp2State]),
            scp2 = load(core.capacitorStates[Core::cp2State]),
            scc2 = load(core.capacitorStates[Core::cc2State]),
            sck2 = load(core.capacitorStates[Core::ck2State]);

    // Each capacitor current is G d + k, d the present terminal difference, k = -G d' - state.
    const V kcp1 = Gcp1 * pvp1 - scp1;
    const V kcgp1 = -(Gcgp1 * (pu - pvp1)) - scgp1;
    const V kcc1 = -(Gcc1 * (pvp1 - pvo1)) - scc1;
    const V kck1 = -(Gck1 * pvk1) - sck1;
    const V kcs1 = -(Gcs1 * (pvo1 - pvn1)) - scs1;
    const V kcs2 = -(Gcs2 * (pvn1 - pvn2)) - scs2;
    const V kcgp2 = -(Gcgp2 * (pvg2 - pvp2)) - scgp2;
    const V kcp2 = Gcp2 * pvp2 - scp2;
    const V kcc2 = -(Gcc2 * (pvp2 - pvo2)) - scc2;
    const V kck2 = -(Gck2 * (pvk2 - pvlk2)) - sck2;

    // Eliminated nodes, linear in the solved ones: vn1 = a vo1 + b vn2 + cn, vlk2 = lambda vk2 + cl,
    // vo2 = rho vp2 + co.
    const V inverseD = load(k.inverseD), a = load(k.a), b = load(k.b);
    const V cn = (Gcs1 * (pvn1 - pvo1) + Gcs2 * (pvn1 - pvn2) - scs1 + scs2) * inverseD;
    const V inverseLk = load(k.inverseLk), lambda = load(k.lambda);
    const V cl = (Gck2 * (pvlk2 - pvk2) - sck2) * inverseLk;
    const V inverseO = load(k.inverseO), rho = load(k.rho);
    const V co = (Gcc2 * (pvo2 - pvp2) - scc2) * inverseO;

    // Parts of the Jacobian that do not depend on the valves.
    const V gcc1 = load(k.gcc1);
    const V j11Linear = load(k.j11Linear), j22Linear = load(k.j22Linear);
    const V j33 = load(k.j33), j34 = load(k.j34), j43 = load(k.j43), j44 = load(k.j44);
    const V j55Linear = load(k.j55Linear), j66Linear = load(k.j66Linear), j77Linear = load(k.j77Linear);
    const V gp1vb1 = load(k.gp1vb1), gp2vb2 = load(k.gp2vb2);

    // The residuals' parts fixed for the sample: with vn1, vlk2 and vo2 eliminated and every capacitor
    // current written as G d + k, each node's current is its constant Jacobian row times the solved
    // voltages, plus these, plus the valves' currents.
    const V c1 = kcp1 + Gcgp1 * u + kcgp1 + gp1vb1 - kcc1;
    const V c2 = -kck1;
    const V c3 = kcc1 - kcs1 + (gs1 + Gcs1) * cn;
    const V c4 = kcs2 + (gs2 + Gcs2) * cn;
    const V c5 = -kcgp2;
    const V c6 = kcp2 + gp2vb2 + kcgp2 - kcc2 + Gcc2 * co;
    const V c7 = Gck2 * cl - kck2;

    // Linear prediction from the last two samples.
    V vp1 = pvp1 + pvp1 - load(core.nodes[Core::vp1Node].beforePrevious);
    V vk1 = pvk1 + pvk1 - load(core.nodes[Core::vk1Node].beforePrevious);
    V vo1 = pvo1 + pvo1 - load(core.nodes[Core::vo1Node].beforePrevious);
    V vn2 = pvn2 + pvn2 - load(core.nodes[Core::vn2Node].beforePrevious);
    V vg2 = pvg2 + pvg2 - load(core.nodes[Core::vg2Node].beforePrevious);
    V vp2 = pvp2 + pvp2 - load(core.nodes[Core::vp2Node].beforePrevious);
    V vk2 = pvk2 + pvk2 - load(core.nodes[Core::vk2Node].beforePrevious);

    const double tolerance = static_cast<double>(core.tolerance);

    const V stepFactor = load(core.stepFactor);
    V step = one;
    bool undamped = true;
    int32_t iteration = 0;
    int32_t budget = core.maxIterations;
    int32_t iterationsRun = 0;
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
            undamped = false;
            budget = budget * 2;
            iteration = 0;
            if (budget >= Core::abandonBudget)
            {
                core.iterationCounts.iterations += static_cast<uint64_t>(iterationsRun);
                return false;
            }
        }

        V ig1, ig1g, ig1k, ig1p, ip1, ip1g, ip1k, ip1p;
        V ig2, ig2g, ig2k, ig2p, ip2, ip2g, ip2k, ip2p;
        models.firstGrid(u, vk1, vp1, ig1, ig1g, ig1k, ig1p);
        models.firstPlate(u, vk1, vp1, ip1, ip1g, ip1k, ip1p);
        models.secondGrid(vg2, vk2, vp2, ig2, ig2g, ig2k, ig2p);
        models.secondPlate(vg2, vk2, vp2, ip2, ip2g, ip2k, ip2p);

        // Currents into each solved node: the Jacobian's constant rows times the iterates, the sample's own
        // part, and the valves' currents.
        const V r1 = c1 + j11Linear * vp1 + gcc1 * vo1 - ip1;
        const V r2 = c2 + j22Linear * vk1 + ip1 + ig1;
        const V r3 = c3 + gcc1 * vp1 + j33 * vo1 + j34 * vn2;
        const V r4 = c4 + j43 * vo1 + j44 * vn2 + gst2 * vg2;
        const V r5 = c5 + gst2 * vn2 + j55Linear * vg2 + Gcgp2 * vp2 - ig2;
        const V r6 = c6 + Gcgp2 * vg2 + j66Linear * vp2 - ip2;
        const V r7 = c7 + j77Linear * vk2 + ip2 + ig2;

        // Jacobian entries that carry valve derivatives.
        const V j11 = j11Linear - ip1p;
        const V j12 = -ip1k;
        const V j21 = ip1p + ig1p;
        const V j22 = ip1k + ig1k + j22Linear;
        const V j55 = j55Linear - ig2g;
        const V j56 = Gcgp2 - ig2p;
        const V j57 = -ig2k;
        const V j65 = Gcgp2 - ip2g;
        const V j66 = j66Linear - ip2p;
        const V j67 = -ip2k;
        const V j75 = ip2g + ig2g;
        const V j76 = ip2p + ig2p;
        const V j77 = ip2k + ig2k + j77Linear;

        // Elimination from both ends of the chain towards its middle: the first triode block (vp1, vk1)
        // into the vo1 row and the second triode block (vg2, vp2, vk2, by Cramer's rule with vn2 as a
        // parameter) into the vn2 row, each row kept multiplied by its block's determinant; then the 2 x 2
        // system of vo1 and vn2, and back-substitution into both blocks. The second block's valves are the
        // slowest inputs, so everything is arranged for a short chain behind them: the 2 x 2 system is
        // expanded in the block's determinant delta, and the back-substitution is a product with dvn2 (or
        // dvo1) formed while the 2 x 2 system is divided out.
        const V detA = j11 * j22 - j12 * j21;
        const V alpha1 = j22 * r1 - j12 * r2; // dvp1 detA = alpha1 + beta1 dvo1
        const V beta1 = -(j22 * gcc1);
        const V alpha2 = j11 * r2 - j21 * r1; // dvk1 detA = alpha2 + beta2 dvo1
        const V beta2 = j21 * gcc1;
        const V inverseDetA = one / detA;

        const V m11 = j66 * j77 - j67 * j76;
        const V m12 = j65 * j77 - j67 * j75;
        const V m13 = j65 * j76 - j66 * j75;
        const V q1 = r6 * j77 - j67 * r7;
        const V q2 = r6 * j76 - j66 * r7;
        const V q3 = j65 * r7 - r6 * j75;
        const V delta = j55 * m11 + (j57 * m13 - j56 * m12); // determinant of the second triode block
        const V inverseDelta = one / delta;
        // With r5' = r5 - gst2 dvn2: dvg2 delta = r5' m11 - j56 q1 + j57 q2, and likewise for dvp2, dvk2.
        const V p5 = r5 * m11 + (j57 * q2 - j56 * q1);
        const V p6 = j55 * q1 + j57 * q3;
        const V p7 = -(j55 * q2) - j56 * q3;

        // The vo1 row times detA: e3 dvo1 + f3 dvn2 = g3. The vn2 row times delta: e4 dvo1 + f4 dvn2 = g4
        // with e4 = j43 delta, f4 = j44 delta - gst2^2 m11 and g4 = r4 delta - gst2 p5, so that the 2 x 2
        // determinant e3 f4 - f3 e4 and both numerators are delta times a first-block term minus a short
        // product.
        const V e3 = j33 * detA + gcc1 * beta1;
        const V f3 = j34 * detA;
        const V g3 = r3 * detA - gcc1 * alpha1;
        const V e3g = e3 * gst2;
        const V d2 = delta * (e3 * j44 - f3 * j43) - e3g * gst2 * m11;
        const V dvo1 = (delta * (g3 * j44 - f3 * r4) - gst2 * (g3 * gst2 * m11 - f3 * p5)) / d2;
        const V dvn2 = (delta * (e3 * r4 - j43 * g3) - e3g * p5) / d2;

        const V gd = gst2 * inverseDelta;
        const V dvg2 = p5 * inverseDelta - gd * m11 * dvn2;
        const V dvp2 = (p6 - r5 * m12) * inverseDelta + gd * m12 * dvn2;
        const V dvk2 = (p7 + r5 * m13) * inverseDelta - gd * m13 * dvn2;
        const V dvp1 = alpha1 * inverseDetA + beta1 * inverseDetA * dvo1;
        const V dvk1 = alpha2 * inverseDetA + beta2 * inverseDetA * dvo1;

        if (undamped)
        {
            // The first attempt's full step: the same values as step 1 times the update, one multiply
            // less on the path to the next iteration.
            vp1 -= dvp1;
            vk1 -= dvk1;
            vo1 -= dvo1;
            vn2 -= dvn2;
            vg2 -= dvg2;
            vp2 -= dvp2;
            vk2 -= dvk2;
        }
        else
        {
            vp1 -= step * dvp1;
            vk1 -= step * dvk1;
            vo1 -= step * dvo1;
            vn2 -= step * dvn2;
            vg2 -= step * dvg2;
            vp2 -= step * dvp2;
            vk2 -= step * dvk2;
        }
        ++iteration;
        ++iterationsRun;

        if (within(dvp1, tolerance) && within(dvk1, tolerance) && within(dvo1, tolerance) &&
            within(dvn2, tolerance) && within(dvg2, tolerance) && within(dvp2, tolerance) &&
            within(dvk2, tolerance))
            break;
    }

    // Accept: the eliminated nodes and the capacitor currents at the final voltages, then shift the history.
    const V vn1 = a * vo1 + b * vn2 + cn;
    const V vlk2 = lambda * vk2 + cl;
    const V vo2 = rho * vp2 + co;

    Packed* state = core.capacitorStates;
    store(kcp1 - Gcp1 * vp1, state[Core::cp1State]);
    store(Gcgp1 * (u - vp1) + kcgp1, state[Core::cgp1State]);
    store(Gcc1 * (vp1 - vo1) + kcc1, state[Core::cc1State]);
    store(Gck1 * vk1 + kck1, state[Core::ck1State]);
    store(Gcs1 * (vo1 - vn1) + kcs1, state[Core::cs1State]);
    store(Gcs2 * (vn1 - vn2) + kcs2, state[Core::cs2State]);
    store(Gcgp2 * (vg2 - vp2) + kcgp2, state[Core::cgp2State]);
    store(kcp2 - Gcp2 * vp2, state[Core::cp2State]);
    store(Gcc2 * (vp2 - vo2) + kcc2, state[Core::cc2State]);
    store(Gck2 * (vk2 - vlk2) + kck2, state[Core::ck2State]);

    // Each history written whole from its register (the last sample's voltages are still in registers), so
    // the next sample's full-width loads are forwarded from these stores.
    const auto accept = [&core](int node, const V& previous, const V& present) noexcept
    {
        Core::NodeHistory& history = core.nodes[node];
        store(previous, history.beforePrevious);
        store(present, history.previous);
        store(present, core.lastSolution[node]);
    };
    accept(Core::vp1Node, pvp1, vp1);
    accept(Core::vk1Node, pvk1, vk1);
    accept(Core::vo1Node, pvo1, vo1);
    accept(Core::vn1Node, pvn1, vn1);
    accept(Core::vn2Node, pvn2, vn2);
    accept(Core::vg2Node, pvg2, vg2);
    accept(Core::vp2Node, pvp2, vp2);
    accept(Core::vk2Node, pvk2, vk2);
    accept(Core::vlk2Node, pvlk2, vlk2);
    accept(Core::vo2Node, pvo2, vo2);
    store(u, core.previousInput);
    core.iterationCounts.iterations += static_cast<uint64_t>(iterationsRun);
    return true;
}
