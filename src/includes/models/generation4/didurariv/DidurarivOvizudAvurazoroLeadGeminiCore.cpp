#include "models/generation4/didurariv/DidurarivOvizudAvurazoroLeadGeminiCore.h"

#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTapers.h"
#include "models/generation4/gemini/GeminiIterationSchedule.h"
#include "pyravin_core/platform/ProcessorFeatures.h"

#include <cmath>

namespace Pyravin
{

using Core = DidurarivOvizudAvurazoroLeadGeminiCore;
using Packed = Core::Packed;

/**
    One sample's solve, written once for any four-lane vector type. The companion conductances and the
    Jacobian's fixed entries come from the core's sample constants; the parts of the residuals and of the
    eliminated nodes vn2, vlk2 and vo2 that the last accepted sample fixes are formed once per sample; Newton
    runs on the GeminiIterationSchedule.

    Ops provides the vector type V (+ - * /, unary -, V(double), sqrt, greaterOrEqual, lessThan, maskedBy
    and select), load and store against Packed, withinMask(d, tolerance) (a lane mask of |d| <= tolerance,
    false for NaN) and allSet(mask). Models evaluates grid(position, ...) and plate(position, ...) for the
    triode positions 0 and 1.
*/
struct DidurarivOvizudAvurazoroLeadSolvers
{
    template <typename Ops, typename Models>
    struct Sample
    {
        using V = typename Ops::V;
        Core& c;
        const Models& models;
        const Core::SampleConstants& k;
        V vg1;
        // Each capacitor's current is its companion conductance times its present voltage plus a part fixed
        // by the last accepted sample (k3 and k20 with the plate voltage's sign, k4 with the input in it).
        V k3, k4, k5, k7, k13, k14, k15, k20, k21, k22, k23, k26;
        // The eliminated nodes' parts fixed by the last sample: vn2 = a vn1 + b vg2 + n2Part, and so on.
        V n2Part, o2Part, lk2Part;
        // Each residual is its linear part (the constant Jacobian entries times the iterates), plus this
        // part fixed by the sample, plus the triode currents.
        V f0Part, f1Part, f2Part, f3Part, f4Part, f5Part, f6Part;
        // The iterates of vp1 vk1 vo1 vn1 vg2 vp2 vk2.
        V v[7];
        int32_t iterations = 0;

        Sample(Core& core, const Models& m) noexcept : c(core), models(m), k(core.getSampleConstants())
        {
            const auto L = [](const Packed& p) { return Ops::load(p); };
            vg1 = L(c.input);
            const V pu = L(c.previousInput);
            const V qp1 = q(Core::vp1Node), qk1 = q(Core::vk1Node), qo1 = q(Core::vo1Node);
            const V qn1 = q(Core::vn1Node), qn2 = q(Core::vn2Node), qg2 = q(Core::vg2Node);
            const V qp2 = q(Core::vp2Node), qk2 = q(Core::vk2Node), qlk2 = q(Core::vlk2Node);
            const V qo2 = q(Core::vo2Node);
            const V y3 = L(k.y3), y4 = L(k.y4), y5 = L(k.y5), y7 = L(k.y7), y13 = L(k.y13), y14 = L(k.y14);
            const V y15 = L(k.y15), y20 = L(k.y20), y21 = L(k.y21), y22 = L(k.y22), y23 = L(k.y23);
            const V y26 = L(k.y26);
            k3 = y3 * qp1 - L(c.h3);
            k4 = y4 * (vg1 - (pu - qp1)) - L(c.h4);
            k5 = -(y5 * qk1) - L(c.h5);
            k7 = -(y7 * (qp1 - qo1)) - L(c.h7);
            k13 = -(y13 * (qo1 - qn1)) - L(c.h13);
            k14 = -(y14 * (qn1 - qn2)) - L(c.h14);
            k15 = -(y15 * qg2) - L(c.h15);
            k20 = y20 * qp2 - L(c.h20);
            k21 = -(y21 * (qg2 - qp2)) - L(c.h21);
            k22 = -(y22 * (qk2 - qlk2)) - L(c.h22);
            k23 = -(y23 * (qp2 - qo2)) - L(c.h23);
            k26 = -(y26 * qlk2) - L(c.h26);
            n2Part = (y14 * (qn2 - qn1) - L(c.h14)) * L(k.inverseD4);
            o2Part = (y23 * (qo2 - qp2) - L(c.h23)) * L(k.inverseD9);
            lk2Part = (y22 * (qlk2 - qk2) - L(c.h22) + y26 * qlk2 + L(c.h26)) * L(k.inverseD8);
            f0Part = k4 + k3 + L(c.g1) * L(c.e1) - k7;
            f1Part = -k5;
            f2Part = k7 - k13;
            f3Part = k13 - k14 + L(k.g11PlusY14) * n2Part;
            f4Part = L(c.g16) * n2Part - k21 - k15;
            f5Part = k20 + L(c.g18) * L(c.e2) + k21 + y23 * o2Part - k23;
            f6Part = y22 * lk2Part - k22;
        }

        /** A node's voltage at the last accepted sample. */
        V q(int node) const noexcept { return Ops::load(c.previous[node]); }

        void predict() noexcept
        {
            const V two(2.0);
#pragma GCC unroll 7
            for (int n = 0; n < 7; ++n)
                v[n] = two * q(iterated[n]) - Ops::load(c.beforePrevious[iterated[n]]);
        }

        void restart() noexcept
        {
#pragma GCC unroll 7
            for (int n = 0; n < 7; ++n)
                v[n] = q(iterated[n]);
        }

        static V atLeast(const V& x, const V& floor) noexcept
        {
            return select(greaterOrEqual(x, floor), x, floor);
        }

        /** Residuals (sum of currents into each iterated node) and, when wanted, the Jacobian. */
        void evaluate(V (&f)[7], V (*j)[7]) const noexcept
        {
            const auto L = [](const Packed& p) { return Ops::load(p); };
            const V &vp1 = v[0], &vk1 = v[1], &vo1 = v[2], &vn1 = v[3], &vg2 = v[4], &vp2 = v[5], &vk2 = v[6];

            V ig1, ig1g, ig1k, ig1p, ip1, ip1g, ip1k, ip1p, ig2, ig2g, ig2k, ig2p, ip2, ip2g, ip2k, ip2p;
            models.grid(0, vg1, vk1, vp1, ig1, ig1g, ig1k, ig1p);
            models.plate(0, vg1, vk1, atLeast(vp1, vk1), ip1, ip1g, ip1k, ip1p);
            models.grid(1, vg2, vk2, vp2, ig2, ig2g, ig2k, ig2p);
            models.plate(1, vg2, vk2, atLeast(vp2, vk2), ip2, ip2g, ip2k, ip2p);
            // Below its cathode a plate draws no current, whatever the grid and cathode do.
            const V conducting1 = greaterOrEqual(vp1, vk1);
            const V conducting2 = greaterOrEqual(vp2, vk2);
            ip1g = maskedBy(ip1g, conducting1);
            ip1k = maskedBy(ip1k, conducting1);
            ip1p = maskedBy(ip1p, conducting1);
            ip2g = maskedBy(ip2g, conducting2);
            ip2k = maskedBy(ip2k, conducting2);
            ip2p = maskedBy(ip2p, conducting2);

            const V j00 = L(k.j00), g67 = L(k.g67), j11 = L(k.j11), j22 = L(k.j22), j23 = L(k.j23);
            const V j33 = L(k.j33), j34 = L(k.j34), j44 = L(k.j44), y21 = L(k.y21), j55 = L(k.j55);
            const V j66 = L(k.j66);
            f[0] = f0Part + j00 * vp1 + g67 * vo1 - ip1;
            f[1] = f1Part + j11 * vk1 + ip1 + ig1;
            f[2] = f2Part + g67 * vp1 + j22 * vo1 + j23 * vn1;
            f[3] = f3Part + j23 * vo1 + j33 * vn1 + j34 * vg2;
            f[4] = f4Part + j34 * vn1 + j44 * vg2 + y21 * vp2 - ig2;
            f[5] = f5Part + y21 * vg2 + j55 * vp2 - ip2;
            f[6] = f6Part + j66 * vk2 + ig2 + ip2;
            if (j == nullptr)
                return;

            // The entries outside those written here are zero (see solveBlocks).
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

        /**
            Solves J x = r in place (x returned in r) by blocks. J couples the first triode's block A (vp1,
            vk1) to vo1 only through J[0][2] and J[2][0], and the second triode's block G (vg2, vp2, vk2) to
            vn1 only through J[3][4] and J[4][3]. Cramer's rule on A and G gives det A x_A and det G x_G as
            affine in vo1 and vn1; substituted into the rows of vo1 and vn1, scaled by det A and det G, they
            leave a 2 x 2 system (the Schur complement times the block determinants) whose own determinant
            needs no division first. 1 / det A and 1 / det G run beside the 2 x 2 system, so only its own
            division lies on the iteration's chain.
        */
        static void solveBlocks(const V (&j)[7][7], V (&r)[7]) noexcept
        {
            const V one(1.0);
            // A: det A x0 = u0 - w0 x2, det A x1 = u1 - w1 x2.
            const V &a00 = j[0][0], &a01 = j[0][1], &a10 = j[1][0], &a11 = j[1][1];
            const V detA = a00 * a11 - a01 * a10;
            const V inverseA = one / detA;
            const V u0 = a11 * r[0] - a01 * r[1];
            const V u1 = a00 * r[1] - a10 * r[0];
            const V w0 = a11 * j[0][2];
            const V w1 = -(a10 * j[0][2]);
            // G, through its adjugate: det G x4 = u4 - w4 x3, and so on for x5 and x6.
            const V &g44 = j[4][4], &g45 = j[4][5], &g46 = j[4][6], &g54 = j[5][4], &g55 = j[5][5],
                    &g56 = j[5][6], &g64 = j[6][4], &g65 = j[6][5], &g66 = j[6][6];
            const V c00 = g55 * g66 - g56 * g65, c01 = g46 * g65 - g45 * g66, c02 = g45 * g56 - g46 * g55;
            const V c10 = g56 * g64 - g54 * g66, c11 = g44 * g66 - g46 * g64, c12 = g46 * g54 - g44 * g56;
            const V c20 = g54 * g65 - g55 * g64, c21 = g45 * g64 - g44 * g65, c22 = g44 * g55 - g45 * g54;
            const V detG = g44 * c00 + g45 * c10 + g46 * c20;
            const V inverseG = one / detG;
            const V &r4 = r[4], &r5 = r[5], &r6 = r[6];
            const V u4 = c00 * r4 + c01 * r5 + c02 * r6;
            const V u5 = c10 * r4 + c11 * r5 + c12 * r6;
            const V u6 = c20 * r4 + c21 * r5 + c22 * r6;
            const V w4 = c00 * j[4][3], w5 = c10 * j[4][3], w6 = c20 * j[4][3];
            // The row of vo1 (times det A) with x0 substituted: m22 x2 + m23 x3 = s2. The row of vn1 (times
            // det G) with x4 substituted has m32 = j32 det G, m33 = j33 det G - j34 w4 and s3 = r3 det G -
            // j34 u4, so the 2 x 2 determinant and both numerators are det G times a term of the first
            // block's row minus a short product: G's determinant, the last of the inputs, is two steps from
            // the division.
            const V m22 = j[2][2] * detA - j[2][0] * w0;
            const V m23 = j[2][3] * detA;
            const V s2 = r[2] * detA - j[2][0] * u0;
            const V &j32 = j[3][2], &j33 = j[3][3], &j34 = j[3][4], &r3 = r[3];
            const V d = detG * (m22 * j33 - m23 * j32) - m22 * j34 * w4;
            const V x2 = (detG * (j33 * s2 - m23 * r3) - j34 * (w4 * s2 - m23 * u4)) / d;
            const V x3 = (detG * (m22 * r3 - j32 * s2) - m22 * j34 * u4) / d;
            r[0] = u0 * inverseA - w0 * inverseA * x2;
            r[1] = u1 * inverseA - w1 * inverseA * x2;
            r[2] = x2;
            r[3] = x3;
            r[4] = u4 * inverseG - w4 * inverseG * x3;
            r[5] = u5 * inverseG - w5 * inverseG * x3;
            r[6] = u6 * inverseG - w6 * inverseG * x3;
        }

        bool iterate(double stepFactor) noexcept
        {
            ++iterations;
            V f[7];
            V j[7][7];
            evaluate(f, j);
            solveBlocks(j, f);
            const V factor(stepFactor);
#pragma GCC unroll 7
            for (int n = 0; n < 7; ++n)
                v[n] = v[n] - factor * f[n];
                // Every undamped update within the tolerance, in every lane: one test per node, so that a
                // node still moving settles the outcome as soon as its update is known.
#pragma GCC unroll 7
            for (int n = 0; n < 7; ++n)
                if (!Ops::allSet(Ops::withinMask(f[n], GeminiIterationSchedule::tolerance)))
                    return false;
            return true;
        }

        void accept() noexcept
        {
            const auto L = [](const Packed& p) { return Ops::load(p); };
            V w[Core::numNodes];
#pragma GCC unroll 7
            for (int n = 0; n < 7; ++n)
                w[iterated[n]] = v[n];
            const V &vp1 = w[Core::vp1Node], &vk1 = w[Core::vk1Node], &vo1 = w[Core::vo1Node];
            const V &vn1 = w[Core::vn1Node], &vg2 = w[Core::vg2Node], &vp2 = w[Core::vp2Node];
            const V& vk2 = w[Core::vk2Node];
            const V n2 = w[Core::vn2Node] = L(k.n2ByVn1) * vn1 + L(k.n2ByVg2) * vg2 + n2Part;
            const V o2 = w[Core::vo2Node] = L(k.o2ByVp2) * vp2 + o2Part;
            const V lk2 = w[Core::vlk2Node] = L(k.lk2ByVk2) * vk2 + lk2Part;

            // Every capacitor's history becomes its current at the accepted voltages.
            Ops::store(k3 - L(k.y3) * vp1, c.h3);
            Ops::store(L(k.y4) * -vp1 + k4, c.h4);
            Ops::store(L(k.y5) * vk1 + k5, c.h5);
            Ops::store(L(k.y7) * (vp1 - vo1) + k7, c.h7);
            Ops::store(L(k.y13) * (vo1 - vn1) + k13, c.h13);
            Ops::store(L(k.y14) * (vn1 - n2) + k14, c.h14);
            Ops::store(L(k.y15) * vg2 + k15, c.h15);
            Ops::store(k20 - L(k.y20) * vp2, c.h20);
            Ops::store(L(k.y21) * (vg2 - vp2) + k21, c.h21);
            Ops::store(L(k.y22) * (vk2 - lk2) + k22, c.h22);
            Ops::store(L(k.y23) * (vp2 - o2) + k23, c.h23);
            Ops::store(L(k.y26) * lk2 + k26, c.h26);

#pragma GCC unroll 10
            for (int node = 0; node < Core::numNodes; ++node)
            {
                Ops::store(q(node), c.beforePrevious[node]);
                Ops::store(w[node], c.previous[node]);
                Ops::store(w[node], c.outputs[node]);
            }
            c.previousInput = c.input;
        }
    };

    template <typename Ops, typename Models>
    static bool solve(Core& core, const Models& models, Packed (*residuals)[7] = nullptr) noexcept
    {
        using V = typename Ops::V;
        Sample<Ops, Models> sample(core, models);
        if (residuals != nullptr)
        {
            // The residuals at the idle state, without solving.
            for (int n = 0; n < 7; ++n)
                sample.v[n] = Ops::load(core.idle[iterated[n]]);
            V f[7];
            sample.evaluate(f, nullptr);
            for (int n = 0; n < 7; ++n)
                Ops::store(f[n], (*residuals)[n]);
            return true;
        }
        const bool converged = GeminiIterationSchedule::run(sample);
        core.iterationCounts.iterations += static_cast<uint64_t>(sample.iterations);
        if (converged)
            sample.accept();
        return converged;
    }

    template <typename Ops>
    static bool solveInlineCurves(Core& core) noexcept;
    static bool throughInterfaces(Core& core) noexcept;
    static Core::Solver inlineCurves() noexcept;
    static void idleResiduals(Core& core, Packed (&residuals)[7]) noexcept;

    /** The iterated nodes in the order of the residuals and the Jacobian's columns. */
    static constexpr int iterated[7] = {Core::vp1Node, Core::vk1Node, Core::vo1Node, Core::vn1Node,
                                        Core::vg2Node, Core::vp2Node, Core::vk2Node};
};

namespace
{
#include "models/generation4/gemini/GeminiPlateLaw.inl"

/**
    The grid and plate currents of both triode positions through the inline curves: the quadratic-to-linear
    grid law with the same operations as its four-lane model class, and the plate law in the Gemini solves'
    inline form (its outputs factors of the square root, so they agree with the model class to rounding).
*/
template <typename Ops>
struct InlineModels
{
    using V = typename Ops::V;
    struct Curves
    {
        V gridQuadratic, gridLinear, gridConstant, gridKnee, gridSlope, gridKneeCurrent;
        V plateMu, platePerveance, plateOffset, platePerveanceSlope, plateKnee;
    };

    InlineModels(const GeminiInlineTriodeCurves& first, const GeminiInlineTriodeCurves& second) noexcept
        : positions{read(first), read(second)}
    {
    }

    static Curves read(const GeminiInlineTriodeCurves& c) noexcept
    {
        return {Ops::load(c.gridQuadratic), Ops::load(c.gridLinear),
                Ops::load(c.gridConstant),  Ops::load(c.gridKnee),
                Ops::load(c.gridSlope),     Ops::load(c.gridKneeCurrent),
                Ops::load(c.plateMu),       Ops::load(c.platePerveance),
                Ops::load(c.plateOffset),   Ops::load(c.platePerveanceSlope),
                Ops::load(c.plateKnee)};
    }

    /** Ig = a x^2 + b x + c below the knee, the tangent line above it; x = max(Vgk, 0). */
    void grid(int position, const V& vg, const V& vk, const V&, V& current, V& byVg, V& byVk,
              V& byVp) const noexcept
    {
        const Curves& c = positions[position];
        const V zero(0.0);
        const V vgk = vg - vk;
        const V x = maskedBy(vgk, greaterOrEqual(vgk, zero));
        const V belowKnee = lessThan(x, c.gridKnee);
        const V quadratic = c.gridLinear * x + c.gridQuadratic * x * x + c.gridConstant;
        const V quadraticSlope = V(2.0) * c.gridQuadratic * x + c.gridLinear;
        const V linear = (x - c.gridKnee) * c.gridSlope + c.gridKneeCurrent;
        current = select(belowKnee, quadratic, linear);
        byVg = select(belowKnee, quadraticSlope, c.gridSlope);
        byVk = -byVg;
        byVp = zero;
    }

    void plate(int position, const V& vg, const V& vk, const V& vp, V& current, V& byVg, V& byVk,
               V& byVp) const noexcept
    {
        const Curves& c = positions[position];
        const V vgk = vg - vk;
        const V vpk = vp - vk;
        const V q = c.plateMu * vgk + (c.plateOffset + vpk);
        evaluateGeminiPlateLaw(q, sqrt(maskedBy(q, greaterOrEqual(q, V(0.0)))), vgk, vpk, c.plateMu,
                               c.platePerveance, c.platePerveanceSlope, c.plateKnee, current, byVg, byVk,
                               byVp);
    }

    Curves positions[2];
};

/** The model sets' own operations (any model set). */
struct InterfaceModels
{
    const Core::TriodeModel* positions[2];

    void grid(int position, const Packed& vg, const Packed& vk, const Packed& vp, Packed& current,
              Packed& byVg, Packed& byVk, Packed& byVp) const noexcept
    {
        positions[position]->gridCurrentModel->calculateGridCurrentAndDerivatives(vg, vk, vp, current, byVg,
                                                                                  byVk, byVp);
    }
    void plate(int position, const Packed& vg, const Packed& vk, const Packed& vp, Packed& current,
               Packed& byVg, Packed& byVk, Packed& byVp) const noexcept
    {
        positions[position]->plateCurrentModel->calculatePlateCurrentAndDerivatives(vg, vk, vp, current, byVg,
                                                                                    byVk, byVp);
    }
};

} // namespace

template <typename Ops>
bool DidurarivOvizudAvurazoroLeadSolvers::solveInlineCurves(Core& core) noexcept
{
    return solve<Ops>(core, InlineModels<Ops>(core.firstCurves, core.secondCurves));
}

namespace
{
/** Two 128-bit SSE2 halves: the Packed type itself. */
struct SSE2Ops
{
    using V = Packed;
    static const V& load(const Packed& p) noexcept { return p; }
    static void store(const V& v, Packed& p) noexcept { p = v; }
    /** All bits set in each lane where |d| <= tolerance; a NaN lane compares false. */
    static V withinMask(const V& d, double tolerance) noexcept
    {
        const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
        const __m128d t = _mm_set1_pd(tolerance);
        return {_mm_cmple_pd(_mm_and_pd(d.low, magnitude), t),
                _mm_cmple_pd(_mm_and_pd(d.high, magnitude), t)};
    }
    static bool allSet(const V& mask) noexcept
    {
        return _mm_movemask_pd(_mm_and_pd(mask.low, mask.high)) == 3;
    }
};
} // namespace

// The AVX form is the generic solve inlined whole into one AVX function (flatten): its values cross no call
// between code built for AVX and code built for the baseline, whose conventions for 256-bit values differ.
// An unoptimised build inlines nothing, so it runs the SSE2 form.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__OPTIMIZE__)
#define PYRAVIN_DIDURARIV_LEAD_AVX 1
#pragma GCC push_options
#pragma GCC target("avx")
#include <immintrin.h>
namespace
{
namespace avx
{
// AVX alone has no fused multiply-add, so every operation rounds as its SSE2 counterpart does.
#include "models/generation4/gemini/GeminiAvxLanes.inl"

inline V sqrt(const V& a) noexcept
{
    return _mm256_sqrt_pd(a.v);
}
inline V greaterOrEqual(const V& a, const V& b) noexcept
{
    return _mm256_cmp_pd(a.v, b.v, _CMP_GE_OQ);
}
inline V lessThan(const V& a, const V& b) noexcept
{
    return _mm256_cmp_pd(a.v, b.v, _CMP_LT_OQ);
}
inline V maskedBy(const V& a, const V& mask) noexcept
{
    return _mm256_and_pd(a.v, mask.v);
}
inline V select(const V& mask, const V& a, const V& b) noexcept
{
    return _mm256_or_pd(_mm256_and_pd(mask.v, a.v), _mm256_andnot_pd(mask.v, b.v));
}

struct Ops
{
    using V = avx::V;
    static V load(const Packed& p) noexcept { return _mm256_load_pd(reinterpret_cast<const double*>(&p)); }
    static void store(const V& a, Packed& p) noexcept { _mm256_store_pd(reinterpret_cast<double*>(&p), a.v); }
    static V withinMask(const V& d, double tolerance) noexcept
    {
        const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), d.v);
        return _mm256_cmp_pd(magnitude, _mm256_set1_pd(tolerance), _CMP_LE_OQ);
    }
    static bool allSet(const V& mask) noexcept { return _mm256_movemask_pd(mask.v) == 15; }
};

__attribute__((flatten)) bool solveInline(Core& core) noexcept
{
    return DidurarivOvizudAvurazoroLeadSolvers::solveInlineCurves<Ops>(core);
}
} // namespace avx
} // namespace
#pragma GCC pop_options

// The same AVX form built where the processor also has AVX-512VL, for its 32 vector registers (the solve's
// values then mostly stay in registers). Contraction into fused multiply-adds is switched off, so every
// operation still rounds as its SSE2 counterpart does. An iteration's chain of dependent operations sets
// its pace, with many independent ones beside it: the instructions are also scheduled before registers are
// allocated (with an eye on register pressure), which starts the chain's operations earlier.
#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl")
#pragma GCC optimize("fp-contract=off,schedule-insns,sched-pressure")
namespace
{
namespace avx
{
__attribute__((flatten)) bool solveInlineWithMoreRegisters(Core& core) noexcept
{
    return DidurarivOvizudAvurazoroLeadSolvers::solveInlineCurves<Ops>(core);
}
} // namespace avx
} // namespace
#pragma GCC pop_options
#endif

bool DidurarivOvizudAvurazoroLeadSolvers::throughInterfaces(Core& core) noexcept
{
    return solve<SSE2Ops>(core, InterfaceModels{{&core.firstModels, &core.secondModels}});
}

Core::Solver DidurarivOvizudAvurazoroLeadSolvers::inlineCurves() noexcept
{
#if PYRAVIN_DIDURARIV_LEAD_AVX
    if (ProcessorFeatures::hasAvx512VL())
        return &avx::solveInlineWithMoreRegisters;
    if (ProcessorFeatures::hasAvx())
        return &avx::solveInline;
#endif
    return &solveInlineCurves<SSE2Ops>;
}

void DidurarivOvizudAvurazoroLeadSolvers::idleResiduals(Core& core, Packed (&residuals)[7]) noexcept
{
    solve<SSE2Ops>(core, InterfaceModels{{&core.firstModels, &core.secondModels}}, &residuals);
}

Core::DidurarivOvizudAvurazoroLeadGeminiCore(const TriodeModel& firstTriode, const TriodeModel& secondTriode,
                                             float sampleRateHz) noexcept
    : sampleRate(sampleRateHz), firstModels(firstTriode), secondModels(secondTriode),
      solver(&DidurarivOvizudAvurazoroLeadSolvers::throughInterfaces)
{
    inlineCurves = firstCurves.read(firstTriode) && secondCurves.read(secondTriode);
    if (inlineCurves)
        solver = DidurarivOvizudAvurazoroLeadSolvers::inlineCurves();
}

void Core::refreshSampleConstants() noexcept
{
    SampleConstants& k = constants;
    const Packed twoFs(2.0 * static_cast<double>(sampleRate));
    k.y3 = twoFs * c3;
    k.y4 = twoFs * c4;
    k.y5 = twoFs * c5;
    k.y7 = twoFs * c7;
    k.y13 = twoFs * c13;
    k.y14 = twoFs * c14;
    k.y15 = twoFs * c15;
    k.y20 = twoFs * c20;
    k.y21 = twoFs * c21;
    k.y22 = twoFs * c22;
    k.y23 = twoFs * c23;
    k.y26 = twoFs * c26;
    const Packed one(1.0);
    k.inverseD4 = one / (g11 + k.y14 + g16 + g12);
    k.inverseD8 = one / (k.y22 + k.y26 + g25);
    k.inverseD9 = one / (g24 + k.y23);
    const Packed s = g11 + k.y14;
    const Packed g913 = g9 + k.y13;
    k.j00 = -(g1 + g6 + k.y3 + k.y4 + k.y7);
    k.j11 = -(g2 + k.y5);
    k.j22 = -(g6 + k.y7 + g8 + g913);
    k.j23 = g913;
    k.j33 = -(g913 + g10) - s * (one - s * k.inverseD4);
    k.j34 = s * g16 * k.inverseD4;
    k.j44 = -g16 * (one - g16 * k.inverseD4) - k.y21 - k.y15;
    k.j55 = -(g18 + k.y20 + k.y21) - k.y23 * (one - k.y23 * k.inverseD9);
    k.j66 = -g19 - k.y22 * (one - k.y22 * k.inverseD8);
    k.g67 = g6 + k.y7;
    k.g11PlusY14 = s;
    k.n2ByVn1 = s * k.inverseD4;
    k.n2ByVg2 = g16 * k.inverseD4;
    k.o2ByVp2 = k.y23 * k.inverseD9;
    k.lk2ByVk2 = k.y22 * k.inverseD8;
    constantsRate = sampleRate;
    constantsValid = true;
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
    componentsChanged();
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
        outputs[node] = idle[node];
    }
    previousInput = Packed();
    inputs = Packed();
    input = Packed();
    h3 = h4 = h5 = h7 = h13 = h14 = h15 = h20 = h21 = h22 = h23 = h26 = Packed();
}

bool Core::process(double x) noexcept
{
    inputs.low = _mm_move_sd(inputs.low, _mm_set_sd(x)); // lane 0 := x, lane 1 kept
    input = inputs;
    ++iterationCounts.samples;
    if (!solver(*this))
    {
        resetToIdleState();
        return false;
    }
    return true;
}

void Core::idleResiduals(Packed (&residuals)[7]) noexcept
{
    DidurarivOvizudAvurazoroLeadSolvers::idleResiduals(*this, residuals);
}

} // namespace Pyravin
