#pragma once

#include "models/generation4/gemini/BandedLinearSolve.h"

namespace Pyravin
{

/**
    One Newton pass of a Gemini solver's node equations: the residual F (the current leaving each node) and
    its Jacobian J = dF/dV, assembled element by element, then solved for the correction J delta = F.

    Positions 0 to numIterated - 1 are the iterated nodes, in an order that keeps J banded (at most lower
    entries below and upper above the diagonal once the eliminated nodes are folded in); the positions
    after them are the eliminated nodes: nodes with only conductances and capacitors, each touching
    iterated and fixed nodes only, so their equations are linear and independent of one another. solve()
    folds each of them into its neighbours' rows exactly (the Schur complement: F_i - J_ie F_e / J_ee and
    J_ij - J_ie J_ej / J_ee), which is the same as solving the iterated nodes with the eliminated ones
    substituted at their KCL value, whatever value they held when F was formed. A fixed node (ground, the
    input, a supply) has position -1 and takes no row or column.

    V is double or a packed type whose lanes are independent circuits. Pattern gives numIterated,
    numEliminated, lower, upper, and for each eliminated node e its neighbourCount[e] iterated positions
    neighbours[e][...]. Positions are template arguments and only the band and the neighbours' entries are
    kept, so assembly folds to straight-line code; a slope outside them fails to compile.
*/
template <typename V, class Pattern>
struct GeminiNodalSystem
{
    static constexpr int fixed = -1;
    static constexpr int numIterated = Pattern::numIterated;
    static constexpr int numEliminated = Pattern::numEliminated;
    static constexpr int eliminatedRows = numEliminated > 0 ? numEliminated : 1;

    V f[numIterated];
    V j[numIterated][numIterated];
    V fe[eliminatedRows];
    V jee[eliminatedRows];
    V jie[numIterated][eliminatedRows];
    V jei[eliminatedRows][numIterated];
    /** 1 / J_ee of each eliminated node, once solve() has run. */
    V inverseJee[eliminatedRows];

    /** Zeroes what assembly adds to: the residuals, J's band and the eliminated nodes' couplings. */
    [[gnu::always_inline]] GeminiNodalSystem() noexcept
    {
#pragma GCC unroll 16
        for (int row = 0; row < numIterated; ++row)
        {
            f[row] = V();
#pragma GCC unroll 8
            for (int column = row - Pattern::lower; column <= row + Pattern::upper; ++column)
                if (column >= 0 && column < numIterated)
                    j[row][column] = V();
        }
#pragma GCC unroll 4
        for (int e = 0; e < numEliminated; ++e)
        {
            fe[e] = V();
            jee[e] = V();
#pragma GCC unroll 8
            for (int n = 0; n < Pattern::neighbourCount[e]; ++n)
            {
                jie[Pattern::neighbours[e][n]][e] = V();
                jei[e][Pattern::neighbours[e][n]] = V();
            }
        }
    }

    template <int P>
    [[gnu::always_inline]] void addCurrent(const V& current) noexcept
    {
        if constexpr (P >= numIterated)
            fe[P - numIterated] = fe[P - numIterated] + current;
        else if constexpr (P >= 0)
            f[P] = f[P] + current;
    }

    template <int P, int Q>
    [[gnu::always_inline]] void addSlope(const V& slope) noexcept
    {
        if constexpr (P < 0 || Q < 0)
            return;
        else if constexpr (P < numIterated && Q < numIterated)
        {
            static_assert(P - Q <= Pattern::lower && Q - P <= Pattern::upper, "slope outside the band");
            j[P][Q] = j[P][Q] + slope;
        }
        else if constexpr (P < numIterated)
            jie[P][Q - numIterated] = jie[P][Q - numIterated] + slope;
        else if constexpr (Q < numIterated)
            jei[P - numIterated][Q] = jei[P - numIterated][Q] + slope;
        else
        {
            static_assert(P == Q, "eliminated nodes must not touch each other");
            jee[P - numIterated] = jee[P - numIterated] + slope;
        }
    }

    /** A branch from position A to position B carrying current (A to B), whose slope by Va - Vb is slope. */
    template <int A, int B>
    [[gnu::always_inline]] void addBranch(const V& slope, const V& current) noexcept
    {
        addCurrent<A>(current);
        addCurrent<B>(-current);
        addSlope<A, A>(slope);
        addSlope<A, B>(-slope);
        addSlope<B, B>(slope);
        addSlope<B, A>(-slope);
    }

    /** A current leaving position Out and entering position In, with its slopes by the voltages at G, K, P.
     */
    template <int Out, int In, int G, int K, int P>
    [[gnu::always_inline]] void addControlledCurrent(const V& current, const V& byVg, const V& byVk,
                                                     const V& byVp) noexcept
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

    /** Folds the eliminated nodes into the iterated rows and solves: f then holds the correction. */
    [[gnu::always_inline]] void solve() noexcept
    {
#pragma GCC unroll 4
        for (int e = 0; e < numEliminated; ++e)
        {
            const V inverse = V(1.0) / jee[e];
            inverseJee[e] = inverse;
#pragma GCC unroll 8
            for (int m = 0; m < Pattern::neighbourCount[e]; ++m)
            {
                const int row = Pattern::neighbours[e][m];
                const V factor = jie[row][e] * inverse;
                f[row] = f[row] - factor * fe[e];
#pragma GCC unroll 8
                for (int n = 0; n < Pattern::neighbourCount[e]; ++n)
                {
                    const int column = Pattern::neighbours[e][n];
                    j[row][column] = j[row][column] - factor * jei[e][column];
                }
            }
        }
        solveBandedLinearSystemFromBothEnds<numIterated, Pattern::lower, Pattern::upper>(j, f);
    }

    /**
        The eliminated node e's correction once the iterated nodes moved by -step f (after solve()): it puts
        the node back onto its KCL, F_e + J_ee dV_e + sum J_ej dV_j = 0.
    */
    [[gnu::always_inline]] V eliminatedCorrection(int e, const V& step) const noexcept
    {
        V sum = fe[e];
#pragma GCC unroll 8
        for (int n = 0; n < Pattern::neighbourCount[e]; ++n)
        {
            const int column = Pattern::neighbours[e][n];
            sum = sum - step * jei[e][column] * f[column];
        }
        return sum * inverseJee[e];
    }
};

} // namespace Pyravin
