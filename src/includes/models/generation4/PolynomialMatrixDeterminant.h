#pragma once

namespace Pyravin
{

/**
    Determinant of an N x N matrix whose entries are polynomials in s (ascending powers, at most
    EntryDegree), as one polynomial of at most ResultDegree. The Leibniz sum is taken row by row
    over the sets of columns already used (dynamic programming over 2^N column masks), so that every
    minor of the leading rows is formed once: about N 2^N polynomial products, exact up to rounding,
    with no division. Works in fixed arrays; allocates nothing. Circuit filters use it on the nodal
    admittance matrix of their network (entries G + sC), or on rows scaled by a branch's
    denominator, to get their transfer polynomials without a symbolic expansion.
*/
template <int N, int EntryDegree, int ResultDegree>
struct PolynomialMatrixDeterminant
{
    static_assert(N >= 1 && N <= 10, "masks of up to 10 columns");

    using Entry = double[EntryDegree + 1];

    /** The matrix; every entry starts as 0. */
    Entry entries[N][N] = {};

    void clear() noexcept
    {
        for (auto& row : entries)
            for (auto& entry : row)
                for (double& c : entry)
                    c = 0.0;
    }

    /** Adds value s^power to entry (row, column). */
    void add(int row, int column, double value, int power = 0) noexcept
    {
        entries[row][column][power] += value;
    }

    /** Stamps a branch of admittance g + s c between nodes a and b (-1: ground). */
    void stamp(int a, int b, double g, double c = 0.0) noexcept
    {
        if (a >= 0)
        {
            add(a, a, g);
            add(a, a, c, 1);
        }
        if (b >= 0)
        {
            add(b, b, g);
            add(b, b, c, 1);
        }
        if (a >= 0 && b >= 0)
        {
            add(a, b, -g);
            add(a, b, -c, 1);
            add(b, a, -g);
            add(b, a, -c, 1);
        }
    }

    /** Writes the determinant's ResultDegree + 1 coefficients. */
    void determinant(double* result) const noexcept
    {
        constexpr int numMasks = 1 << N;
        // Extended precision for the sums: the signed terms of a network with controlled sources cancel.
        long double partial[numMasks][ResultDegree + 1];
        for (auto& p : partial)
            for (long double& c : p)
                c = 0.0L;
        partial[0][0] = 1.0L;
        int degreeOfRows[N + 1] = {};
        for (int r = 0; r < N; ++r)
        {
            int rowDegree = 0;
            for (int c = 0; c < N; ++c)
                for (int k = EntryDegree; k > rowDegree; --k)
                    if (entries[r][c][k] != 0.0)
                        rowDegree = k;
            degreeOfRows[r + 1] = degreeOfRows[r] + rowDegree;
        }

        for (int mask = 0; mask < numMasks - 1; ++mask)
        {
            const int row = __builtin_popcount(static_cast<unsigned>(mask));
            const int degree = degreeOfRows[row] < ResultDegree ? degreeOfRows[row] : ResultDegree;
            bool any = false;
            for (int k = 0; k <= degree; ++k)
                any = any || partial[mask][k] != 0.0;
            if (!any)
                continue;
            for (int column = 0; column < N; ++column)
            {
                if ((mask >> column) & 1)
                    continue;
                const Entry& entry = entries[row][column];
                bool nonZero = false;
                for (double c : entry)
                    nonZero = nonZero || c != 0.0;
                if (!nonZero)
                    continue;
                // Columns already used that lie right of this one: each is one inversion.
                const int inversions = __builtin_popcount(static_cast<unsigned>(mask >> (column + 1)));
                const double sign = (inversions & 1) ? -1.0 : 1.0;
                long double* target = partial[mask | (1 << column)];
                for (int i = 0; i <= degree; ++i)
                {
                    const long double a = sign * partial[mask][i];
                    if (a == 0.0L)
                        continue;
                    for (int j = 0; j <= EntryDegree && i + j <= ResultDegree; ++j)
                        target[i + j] += a * static_cast<long double>(entry[j]);
                }
            }
        }
        for (int k = 0; k <= ResultDegree; ++k)
            result[k] = static_cast<double>(partial[numMasks - 1][k]);
    }
};

} // namespace Pyravin
