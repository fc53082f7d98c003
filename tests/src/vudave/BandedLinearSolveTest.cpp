#include "models/generation4/gemini/BandedLinearSolve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace Pyravin
{
namespace
{

/**
    A random banded system, diagonally dominant like the node equations and with a wide spread of scales
    (conductances from 1e-7 to 10 S): both elimination orders solve it, the residual of each is at rounding
    level, and they agree with each other.
*/
template <int N, int Lower, int Upper>
void expectBothOrdersSolve(unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    double j[N][N] = {};
    double r[N];
    for (int row = 0; row < N; ++row)
    {
        const double scale = std::pow(10.0, 1.0 - 8.0 * (0.5 + 0.5 * unit(random)));
        double offDiagonal = 0.0;
        for (int column = row - Lower; column <= row + Upper; ++column)
            if (column >= 0 && column < N && column != row)
            {
                j[row][column] = scale * unit(random);
                offDiagonal += std::abs(j[row][column]);
            }
        j[row][row] = offDiagonal + scale * (0.5 + std::abs(unit(random)));
        r[row] = 100.0 * scale * unit(random);
    }
    double plainJ[N][N], plain[N], bothJ[N][N], both[N];
    for (int row = 0; row < N; ++row)
    {
        plain[row] = both[row] = r[row];
        for (int column = 0; column < N; ++column)
            plainJ[row][column] = bothJ[row][column] = j[row][column];
    }
    solveBandedLinearSystem<N, Lower, Upper>(plainJ, plain);
    solveBandedLinearSystemFromBothEnds<N, Lower, Upper>(bothJ, both);
    const std::string where = std::to_string(N) + " " + std::to_string(Lower) + " " + std::to_string(Upper);
    for (int row = 0; row < N; ++row)
    {
        double residual = -r[row], magnitude = std::abs(r[row]);
        for (int column = 0; column < N; ++column)
        {
            residual += j[row][column] * both[column];
            magnitude += std::abs(j[row][column] * both[column]);
        }
        EXPECT_LE(std::abs(residual), 1e-14 * magnitude) << where << " row " << row;
        EXPECT_NEAR(both[row], plain[row], 1e-12 * (std::abs(plain[row]) + 1e-300))
            << where << " row " << row;
    }
}

TEST(BandedLinearSolve, SolvingFromBothEndsMatchesThePlainOrder)
{
    for (unsigned seed = 1; seed <= 20; ++seed)
    {
        expectBothOrdersSolve<6, 2, 2>(seed); // channel 3's stage
        expectBothOrdersSolve<8, 2, 2>(seed); // channels 1 and 2
        expectBothOrdersSolve<7, 2, 2>(seed); // an odd size: the blocks differ by one
        expectBothOrdersSolve<5, 1, 1>(seed); // a tridiagonal chain: a one-node separator
        expectBothOrdersSolve<7, 2, 1>(seed); // unequal band
        expectBothOrdersSolve<7, 3, 3>(seed); // wider than two: the plain order
        expectBothOrdersSolve<3, 2, 2>(seed); // too small to split: the plain order
    }
}

} // namespace
} // namespace Pyravin
