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

} // namespace Pyravin
