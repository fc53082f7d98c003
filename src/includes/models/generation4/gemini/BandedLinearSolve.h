#pragma once

namespace Pyravin
{

/**
    Solves J x = r in place (x returned in r) by Gaussian elimination in the circuit's node order,
    without pivoting: the node equations of a valve stage are diagonally dominant along their chain.
    The nodes of a stage couple only to their neighbours along the chain, so J is banded (at most
    Lower entries below and Upper above the diagonal in every row and column); elimination keeps that
    band and only the entries inside it are touched. V is double or a packed type whose lanes are
    independent systems. Only the entries inside the band are read.
*/
template <int N, int Lower, int Upper, typename V>
[[gnu::always_inline]] inline void solveBandedLinearSystem(V (&j)[N][N], V (&r)[N]) noexcept
{
    V inverses[N];
#pragma GCC unroll 16
    for (int pivot = 0; pivot < N; ++pivot)
    {
        const V inverse = V(1.0) / j[pivot][pivot];
        inverses[pivot] = inverse;
        const int lastRow = pivot + Lower < N - 1 ? pivot + Lower : N - 1;
        const int lastColumn = pivot + Upper < N - 1 ? pivot + Upper : N - 1;
#pragma GCC unroll 4
        for (int row = pivot + 1; row <= lastRow; ++row)
        {
            const V factor = j[row][pivot] * inverse;
#pragma GCC unroll 4
            for (int column = pivot + 1; column <= lastColumn; ++column)
                j[row][column] = j[row][column] - factor * j[pivot][column];
            r[row] = r[row] - factor * r[pivot];
        }
    }
#pragma GCC unroll 16
    for (int row = N - 1; row >= 0; --row)
    {
        V sum = r[row];
        const int lastColumn = row + Upper < N - 1 ? row + Upper : N - 1;
#pragma GCC unroll 4
        for (int column = row + 1; column <= lastColumn; ++column)
            sum = sum - j[row][column] * r[column];
        r[row] = sum * inverses[row];
    }
}

/**
    Solves the same banded system as solveBandedLinearSystem, in another elimination order that halves the
    chain of dependent divisions. A block of K = max(Lower, Upper) consecutive unknowns in the middle (the
    separator S, positions s0 to s1 - 1) splits the rest into a top block T (0 to s0 - 1) and a bottom
    block B (s1 to N - 1) that share no entry, since they lie more than the band apart. T is eliminated
    top-down and B bottom-up, independently of each other, each folding its part into S; S is then solved
    alone (by Cramer's rule when K = 2) and the two blocks are substituted back outwards, again
    independently. Without pivoting, like the plain order: the node equations are diagonally dominant.
    Only the entries inside the band are read; r holds the solution afterwards.
*/
template <int N, int Lower, int Upper, typename V>
[[gnu::always_inline]] inline void solveBandedLinearSystemFromBothEnds(V (&j)[N][N], V (&r)[N]) noexcept
{
    constexpr int k = Lower > Upper ? Lower : Upper;
    constexpr int s0 = (N - k) / 2;
    constexpr int s1 = s0 + k;
    if constexpr (N <= k + 1 || k > 2 || Lower < 1 || Upper < 1)
    {
        solveBandedLinearSystem<N, Lower, Upper>(j, r);
        return;
    }
    else
    {
        V inverses[N];
        // T top-down: pivot p clears column p below it (rows in T and S).
#pragma GCC unroll 16
        for (int pivot = 0; pivot < s0; ++pivot)
        {
            const V inverse = V(1.0) / j[pivot][pivot];
            inverses[pivot] = inverse;
            const int lastRow = pivot + Lower;
            const int lastColumn = pivot + Upper;
#pragma GCC unroll 4
            for (int row = pivot + 1; row <= lastRow; ++row)
            {
                const V factor = j[row][pivot] * inverse;
#pragma GCC unroll 4
                for (int column = pivot + 1; column <= lastColumn; ++column)
                    j[row][column] = j[row][column] - factor * j[pivot][column];
                r[row] = r[row] - factor * r[pivot];
            }
        }
        // B bottom-up: pivot q clears column q above it (rows in B and S).
#pragma GCC unroll 16
        for (int pivot = N - 1; pivot >= s1; --pivot)
        {
            const V inverse = V(1.0) / j[pivot][pivot];
            inverses[pivot] = inverse;
            const int firstRow = pivot - Upper;
            const int firstColumn = pivot - Lower;
#pragma GCC unroll 4
            for (int row = pivot - 1; row >= firstRow; --row)
            {
                const V factor = j[row][pivot] * inverse;
#pragma GCC unroll 4
                for (int column = pivot - 1; column >= firstColumn; --column)
                    j[row][column] = j[row][column] - factor * j[pivot][column];
                r[row] = r[row] - factor * r[pivot];
            }
        }
        // S alone.
        if constexpr (k == 1)
            r[s0] = r[s0] / j[s0][s0];
        else
        {
            const V a = j[s0][s0], b = j[s0][s0 + 1], c = j[s0 + 1][s0], d = j[s0 + 1][s0 + 1];
            const V inverseDeterminant = V(1.0) / (a * d - b * c);
            const V x0 = (r[s0] * d - b * r[s0 + 1]) * inverseDeterminant;
            const V x1 = (a * r[s0 + 1] - c * r[s0]) * inverseDeterminant;
            r[s0] = x0;
            r[s0 + 1] = x1;
        }
        // Back outwards: T upwards from S, B downwards from S.
#pragma GCC unroll 16
        for (int row = s0 - 1; row >= 0; --row)
        {
            V sum = r[row];
#pragma GCC unroll 4
            for (int column = row + 1; column <= row + Upper; ++column)
                sum = sum - j[row][column] * r[column];
            r[row] = sum * inverses[row];
        }
#pragma GCC unroll 16
        for (int row = s1; row < N; ++row)
        {
            V sum = r[row];
#pragma GCC unroll 4
            for (int column = row - 1; column >= row - Lower; --column)
                sum = sum - j[row][column] * r[column];
            r[row] = sum * inverses[row];
        }
    }
}

} // namespace Pyravin
