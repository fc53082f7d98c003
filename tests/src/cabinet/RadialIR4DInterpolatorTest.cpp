// Microphone-position interpolation over the cabinet grid: coded-impulse grids, in which every cell's
// response is a unit impulse at its own sample, show the weight each cell receives, compared with the
// quadrilinear weights computed here in double precision from the polar coordinates of the position.

#include "models/vevizu4/RadialIR4DInterpolator.h"
#include "models/vevizu4/RadialIR4DCabinetIRHandler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace Pyravin;

namespace
{
constexpr float areaSize = 400.0f;

/** A grid whose cell c holds a unit impulse at sample c (irLength = number of cells). */
struct CodedGrid
{
    CodedGrid(int nr, int na, int nz, int nw) : grid(nr, na, nz, nw, nr * na * nz * nw, 44100.0f)
    {
        impulses.assign(static_cast<size_t>(grid.irLength * grid.irLength), 0.0f);
        for (int r = 0; r < nr; ++r)
            for (int a = 0; a < na; ++a)
                for (int z = 0; z < nz; ++z)
                    for (int w = 0; w < nw; ++w)
                    {
                        const int cell = code(r, a, z, w);
                        impulses[static_cast<size_t>(cell * grid.irLength + cell)] = 1.0f;
                        if (r > 0 || a == 0)
                            grid.setIR(&impulses[static_cast<size_t>(cell * grid.irLength)], r, a, z, w);
                    }
    }
    int code(int r, int a, int z, int w) const
    {
        // The centre holds one response for every direction: that of direction 0.
        return ((r * grid.angleCount + (r == 0 ? 0 : a)) * grid.zCount + z) * grid.wCount + w;
    }
    RadialIR4DCabinetIRHandler grid;
    std::vector<float> impulses;
};

/** Expected weight per cell code, from the position in -1..1 (Y up), by the quadrilinear formula. */
std::vector<double> expectedWeights(const CodedGrid& coded, double x, double y, double z, double w)
{
    const auto& g = coded.grid;
    const double radius = std::min(std::hypot(x, y), 1.0);
    double angle = std::atan2(y, x) / (2.0 * std::numbers::pi);
    if (angle < 0.0)
        angle += 1.0;
    struct AxisPoint
    {
        int low, high;
        double fraction;
    };
    auto onAxis = [](double value, int count)
    {
        const int m = count - 1;
        const int low = std::min(static_cast<int>(value * m), m - 1);
        return AxisPoint{low, low + 1, value * m - low};
    };
    const AxisPoint r = onAxis(radius, g.radiusCount), zp = onAxis(z, g.zCount), wp = onAxis(w, g.wCount);
    const int n = g.angleCount;
    const int aLow = std::min(static_cast<int>(angle * n), n - 1);
    const AxisPoint a{aLow, (aLow + 1) % n, angle * n - aLow};

    std::vector<double> weights(static_cast<size_t>(g.irLength), 0.0);
    for (int k = 0; k < 16; ++k)
    {
        const double weight =
            ((k & 1) ? r.fraction : 1 - r.fraction) * ((k & 2) ? a.fraction : 1 - a.fraction) *
            ((k & 4) ? zp.fraction : 1 - zp.fraction) * ((k & 8) ? wp.fraction : 1 - wp.fraction);
        weights[static_cast<size_t>(coded.code((k & 1) ? r.high : r.low, (k & 2) ? a.high : a.low,
                                               (k & 4) ? zp.high : zp.low, (k & 8) ? wp.high : wp.low))] +=
            weight;
    }
    return weights;
}

std::vector<float> mixAt(const CodedGrid& coded, RadialIR4DInterpolator& interpolator, double x, double y,
                         float z, float w)
{
    // The cabinet's area: position (200 (X + 1), 200 (1 - Y)) in a square of 400 at the origin.
    interpolator.locate(coded.grid, static_cast<float>(200.0 * (x + 1.0)),
                        static_cast<float>(200.0 * (1.0 - y)), z, w, areaSize, 0.0f, 0.0f);
    std::vector<float> out(static_cast<size_t>(coded.grid.irLength));
    interpolator.mix(coded.grid, out.data());
    return out;
}
} // namespace

TEST(RadialIR4DInterpolator, CodedImpulseGridsReceiveTheQuadrilinearWeights)
{
    struct Case
    {
        int nr, na, nz, nw;
        double x, y;
        float z, w;
    };
    const Case cases[] = {
        {2, 2, 2, 2, 0.0, 0.0, 0.3f, 0.6f},    // centre: only the centre cells, direction plays no part
        {2, 2, 2, 2, 0.5, 0.5, 0.25f, 0.75f},  // radius 0.707 at an eighth of a turn
        {2, 2, 2, 2, -0.3, -0.4, 1.0f, 0.0f},  // past half a turn: blends direction 1 and, wrapping, 0
        {2, 2, 2, 2, 1.0, 1.0, 0.5f, 1.0f},    // corner of the square: the edge
        {5, 2, 3, 3, 0.2, -0.1, 0.6f, 0.3f},   // the generated cabinets' grid
        {3, 8, 2, 2, 0.5, -0.004, 0.0f, 0.0f}, // just below a full turn: directions 7 and 0
        {4, 4, 3, 5, -0.9, 0.2, 0.999f, 0.01f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.nr << "x" << c.na << "x" << c.nz << "x" << c.nw << " at " << c.x
                                        << ", " << c.y << ", " << c.z << ", " << c.w);
        const CodedGrid coded(c.nr, c.na, c.nz, c.nw);
        RadialIR4DInterpolator interpolator;
        const std::vector<float> out = mixAt(coded, interpolator, c.x, c.y, c.z, c.w);
        const std::vector<double> expected = expectedWeights(coded, c.x, c.y, c.z, c.w);
        double sum = 0.0;
        for (size_t i = 0; i < out.size(); ++i)
        {
            EXPECT_NEAR(out[i], expected[i], 2e-6) << "cell " << i;
            sum += out[i];
        }
        EXPECT_NEAR(sum, 1.0, 1e-6);
    }
}

TEST(RadialIR4DInterpolator, CornerIndexesAtTheEdgesOfEachAxis)
{
    const CodedGrid coded(3, 8, 4, 2);
    RadialIR4DInterpolator interpolator;
    using A = RadialIR4DInterpolator;

    mixAt(coded, interpolator, 0.0, 0.0, 1.0f, 0.0f);
    EXPECT_EQ(interpolator.getRadius(), 0.0f);
    EXPECT_EQ(interpolator.getAngle(), 0.0f);
    EXPECT_EQ(interpolator.getLow(A::radialAxis), 0);
    EXPECT_EQ(interpolator.getHigh(A::radialAxis), 1);
    EXPECT_EQ(interpolator.getLow(A::zAxis), 2); // z = 1 uses the last interval
    EXPECT_EQ(interpolator.getHigh(A::zAxis), 3);

    mixAt(coded, interpolator, -1.0, 1.0, 0.0f, 1.0f); // top-left corner of the square
    EXPECT_EQ(interpolator.getRadius(), 1.0f);
    EXPECT_EQ(interpolator.getLow(A::radialAxis), 1);
    EXPECT_EQ(interpolator.getHigh(A::radialAxis), 2);
    EXPECT_NEAR(interpolator.getAngle(), 0.375f, 1e-6f);
    EXPECT_EQ(interpolator.getLow(A::wAxis), 0);
    EXPECT_EQ(interpolator.getHigh(A::wAxis), 1);

    mixAt(coded, interpolator, 0.5, -0.001, 0.0f, 0.0f);
    EXPECT_EQ(interpolator.getLow(A::angularAxis), 7);
    EXPECT_EQ(interpolator.getHigh(A::angularAxis), 0);
}

TEST(RadialIR4DInterpolator, OutOfRangeAndNonFiniteCoordinatesStayOnTheGrid)
{
    const CodedGrid coded(2, 2, 2, 2);
    RadialIR4DInterpolator interpolator;
    const float nan = std::nanf("");
    struct Case
    {
        float positionX, positionY, z, w;
    };
    for (const Case& c : {Case{nan, 200.0f, 0.5f, 0.5f}, Case{200.0f, 200.0f, nan, -3.0f},
                          Case{1e30f, -1e30f, 7.0f, nan}, Case{INFINITY, 0.0f, 0.0f, 0.0f}})
    {
        interpolator.locate(coded.grid, c.positionX, c.positionY, c.z, c.w, areaSize, 0.0f, 0.0f);
        std::vector<float> out(16);
        interpolator.mix(coded.grid, out.data());
        float sum = 0.0f;
        for (float x : out)
        {
            EXPECT_TRUE(std::isfinite(x));
            sum += x;
        }
        EXPECT_NEAR(sum, 1.0f, 1e-6f);
    }
}

TEST(RadialIR4DCabinetIRHandler, CellsAreAddressedWithinTheirCountsOnly)
{
    RadialIR4DCabinetIRHandler grid(3, 2, 2, 2, 4, 48000.0f);
    const float samples[4] = {1, 2, 3, 4};
    EXPECT_EQ(grid.getCellCount(), 24);
    EXPECT_FALSE(grid.isComplete());

    // The centre response holds for every direction, whatever direction is named.
    EXPECT_TRUE(grid.setIR(samples, 0, 1, 1, 0));
    EXPECT_EQ(grid.getIR(0, 0, 1, 0), samples);
    EXPECT_EQ(grid.getIR(0, 1, 1, 0), samples);
    EXPECT_EQ(grid.getIR(1, 0, 1, 0), nullptr);

    struct Case
    {
        int r, a, z, w;
    };
    for (const Case& c : {Case{3, 0, 0, 0}, Case{1, 2, 0, 0}, Case{1, 0, 2, 0}, Case{1, 0, 0, 2},
                          Case{-1, 0, 0, 0}, Case{1, -1, 0, 0}, Case{0, 0, -1, 0}, Case{0, 0, 0, 5}})
    {
        EXPECT_FALSE(grid.setIR(samples, c.r, c.a, c.z, c.w)) << c.r << c.a << c.z << c.w;
        EXPECT_EQ(grid.getIR(c.r, c.a, c.z, c.w), nullptr);
    }

    for (int r = 0; r < 3; ++r)
        for (int a = 0; a < 2; ++a)
            for (int z = 0; z < 2; ++z)
                for (int w = 0; w < 2; ++w)
                    EXPECT_TRUE(grid.setIR(samples, r, a, z, w));
    EXPECT_TRUE(grid.isComplete());

    for (const RadialIR4DCabinetIRHandler& empty :
         {RadialIR4DCabinetIRHandler(0, 2, 2, 2, 4, 1.0f), RadialIR4DCabinetIRHandler(2, 2, -1, 2, 4, 1.0f),
          RadialIR4DCabinetIRHandler(60000, 60000, 60000, 2, 4, 1.0f)})
    {
        EXPECT_EQ(empty.getCellCount(), 0);
        EXPECT_FALSE(empty.isComplete());
    }
}
