#pragma once

#include "models/generation4/gemini/BandedLinearSolve.h"

namespace Pyravin
{

/**
    One Newton pass of a Gemini solver's node equations: the residual F (the current leaving each node) and
    its Jacobian J = dF/dV, assembled element by element, then solved for the correction J delta = F.

    Positions 0 to Iterated - 1 are the iterated nodes, in an order that keeps J banded (at most Lower
    entries below and Upper above the diagonal once the eliminated nodes are folded in); positions from
    Iterated on are the eliminated nodes: nodes with only conductances and capacitors, each touching
    iterated and fixed nodes only, so their equations are linear and independent of one another. solve()
    folds each of them into its neighbours' rows exactly (the Schur complement: F_i - J_ie F_e / J_ee and
    J_ij - J_ie J_ej / J_ee), which is the same as solving the iterated nodes with the eliminated ones
    substituted at their KCL value, whatever value they held when F was formed. A fixed node (ground, the
    input, a supply) has position -1 and takes no row or column. V is double or a packed type whose lanes are
    independent circuits. Positions are template arguments, so assembly folds to straight-line code.
*/
template <typename V, int Iterated, int Eliminated>
struct GeminiNodalSystem
{
    static constexpr int fixed = -1;

    V f[Iterated];
    V j[Iterated][Iterated];
    V fe[Eliminated > 0 ? Eliminated : 1];
    V jee[Eliminated > 0 ? Eliminated : 1];
    V jie[Iterated][Eliminated > 0 ? Eliminated : 1];
    V jei[Eliminated > 0 ? Eliminated : 1][Iterated];

    GeminiNodalSystem() noexcept : f{}, j{}, fe{}, jee{}, jie{}, jei{} {}

    template <int P>
    void addCurrent(const V& current) noexcept
    {
        if constexpr (P >= Iterated)
            fe[P - Iterated] = fe[P - Iterated] + current;
        else if constexpr (P >= 0)
            f[P] = f[P] + current;
    }

    template <int P, int Q>
    void addSlope(const V& slope) noexcept
    {
        if constexpr (P < 0 || Q < 0)
            return;
        else if constexpr (P < Iterated && Q < Iterated)
            j[P][Q] = j[P][Q] + slope;
        else if constexpr (P < Iterated)
            jie[P][Q - Iterated] = jie[P][Q - Iterated] + slope;
        else if constexpr (Q < Iterated)
            jei[P - Iterated][Q] = jei[P - Iterated][Q] + slope;
        else
        {
            static_assert(P == Q, "eliminated nodes must not touch each other");
            jee[P - Iterated] = jee[P - Iterated] + slope;
        }
    }

    /** A branch from position A to position B carrying current (A to B), whose slope by Va - Vb is slope. */
    template <int A, int B>
    void addBranch(const V& slope, const V& current) noexcept
    {
        addCurrent<A>(current);
        addCurrent<B>(-current);
        addSlope<A, A>(slope);
        addSlope<A, B>(-slope);
        addSlope<B, B>(slope);
        addSlope<B, A>(-slope);
    }

    /** The slopes of a current that leaves position Out and enters position In, by the voltages at G, K, P.
     */
    template <int Out, int In, int G, int K, int P>
    void addControlledCurrent(const V& current, const V& byVg, const V& byVk, const V& byVp) noexcept
    {
        addCurrent<Out>(current);
        addCurrent<In>(-current);
        addSlope<Out, G>(byVg);
        addSlope<Out, K>(byVk);
        addSlope<Out, P>(byVp);
        addSlope<In, G>(-byVg);
        addSlope<In, K>(-byVk);
        addSlope<In, P>(-byVp);
    }

    /**
        Folds the eliminated nodes into the iterated rows and solves; afterwards f holds the correction of
        the iterated nodes (new V = V - step f). Lower and Upper: J's band after folding.
    */
    template <int Lower, int Upper>
    void solve() noexcept
    {
#pragma GCC unroll 4
        for (int e = 0; e < Eliminated; ++e)
        {
            const V inverse = V(1.0) / jee[e];
#pragma GCC unroll 16
            for (int row = 0; row < Iterated; ++row)
            {
                const V factor = jie[row][e] * inverse;
                f[row] = f[row] - factor * fe[e];
#pragma GCC unroll 16
                for (int column = 0; column < Iterated; ++column)
                    j[row][column] = j[row][column] - factor * jei[e][column];
            }
        }
        solveBandedLinearSystem<Iterated, Lower, Upper>(j, f);
    }

    /**
        The eliminated node e's correction once the iterated nodes moved by -step f (after solve()): it puts
        the node back onto its KCL, F_e + J_ee dV_e + sum J_ej dV_j = 0.
    */
    V eliminatedCorrection(int e, const V& step) const noexcept
    {
        V sum = fe[e];
#pragma GCC unroll 16
        for (int column = 0; column < Iterated; ++column)
            sum = sum - step * jei[e][column] * f[column];
        return sum / jee[e];
    }
};

} // namespace Pyravin
