/*
 * Checks the transfer tables that PentodeCurveGenerator computes for a push-pull pair. One
 * generated set serves the fixture's tests, which check that it is repeatable, that it agrees with
 * the static point a BasePentodeStage finds for itself, and that it survives being written as a
 * C++ header and parsed back. A separate test drives the trimming step, cutAndAnchor, with a small
 * artificial curve whose y values are row numbers, so each changed row is easy to see.
 */
#include "devices/stages/PentodeCurveGenerator.h"
#include "devices/pentodes/PentodeValve.h"
#include "devices/stages/BasePentodeStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Pyravin
{
namespace
{

// The 6L6GC power section of the first amplifier: both valves on the same circuit values.
const PentodeStageComponents sixL6Stage{470, 465, 2200, 2200, 2500, 1, 1e50, 1e50, 0};
// Both sides get equal circuit values, so differences between the push and pull tables stem from
// the valves.
const PushPullPentodeCoupledStagesComponents sixL6Pair{sixL6Stage, sixL6Stage};

// Reads the numbers of one array back out of the generated header text. It expects a flat,
// comma-separated list between the first pair of braces after the name; strtod skips the white
// space and line breaks before a number.
std::vector<double> readArray(const std::string& header, const std::string& name)
{
    // The bracket ends the match, so a name that merely begins with the wanted one is not taken
    // for it. EXPECT is used because gtest's ASSERT macros need a function that returns void.
    const auto start = header.find("double " + name + "[");
    EXPECT_NE(start, std::string::npos) << name;
    const auto open = header.find('{', start);
    const auto close = header.find('}', open);
    std::vector<double> values;
    // Cuts out the text between the braces without the braces: for "{1,2}" open is 0 and close is
    // 4, which gives three characters from position 1, "1,2".
    std::stringstream stream(header.substr(open + 1, close - open - 1));
    std::string item;
    while (std::getline(stream, item, ','))
        values.push_back(std::strtod(item.c_str(), nullptr));
    return values;
}

// The tables are generated once for the whole suite and shared by its tests, so a test must not
// change them.
class PentodeCurveGeneratorTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        tables = PentodeCurveGenerator::generatePushPull(PentodeType::SixL6GC, sixL6Pair);
    }
    static PentodeCurveGenerator::PushPullTables tables;
};

PentodeCurveGenerator::PushPullTables PentodeCurveGeneratorTest::tables;

TEST_F(PentodeCurveGeneratorTest, SameInputsGiveTheSameTablesBitForBit)
{
    const auto again = PentodeCurveGenerator::generatePushPull(PentodeType::SixL6GC, sixL6Pair);
    // The pairs hold pointers, so the tables are not copied for the loop.
    for (const auto& [a, b] : {std::pair{&tables.push, &again.push}, std::pair{&tables.pull, &again.pull}})
    {
        EXPECT_EQ(a->x, b->x);
        EXPECT_EQ(a->outputVoltage, b->outputVoltage);
        EXPECT_EQ(a->screenCurrent, b->screenCurrent);
        EXPECT_EQ(a->gridCurrentX, b->gridCurrentX);
        EXPECT_EQ(a->gridCurrent, b->gridCurrent);
    }
}

TEST_F(PentodeCurveGeneratorTest, TablesPassThroughTheStaticPoint)
{
    struct Case
    {
        const PentodeStageCurveTables* tables;
        PentodeValve::Side side;
        double low, high;
        std::size_t points, gridPoints;
    };
    // The point counts follow from the range in 0.1 V steps, both ends included: (147 + 265) / 0.1
    // + 1 = 4121 for push and (132 + 288) / 0.1 + 1 = 4201 for pull.
    const Case cases[] = {{&tables.push, PentodeValve::Side::push, -265, 147, 4121, 1490},
                          {&tables.pull, PentodeValve::Side::pull, -288, 132, 4201, 1343}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.tables->low, c.low);
        EXPECT_EQ(c.tables->high, c.high);
        // Stops the test on a wrong size, because the row computed below is used as an index
        // without a check.
        ASSERT_EQ(c.tables->x.size(), c.points);
        EXPECT_EQ(c.tables->gridCurrentX.size(), c.gridPoints);

        PentodeValve valve(PentodeType::SixL6GC, c.side);
        const BasePentodeStage stage(valve.getModel(), sixL6Stage, 44100);
        // Turns -45 V into its row: 220 / 0.1 = 2200 for push and 243 / 0.1 = 2430 for pull.
        // Rounding is needed because 0.1 has no exact binary form, and a bare cast could land one
        // row too low.
        const auto atStaticDrive = static_cast<std::size_t>(std::lround((-45.0 - c.low) / 0.1));
        EXPECT_NEAR(c.tables->x[atStaticDrive], -45.0, 1e-9);
        EXPECT_NEAR(c.tables->outputVoltage[atStaticDrive], stage.getStaticStatus().plateVoltage, 1e-9);
        EXPECT_NEAR(c.tables->screenCurrent[atStaticDrive], stage.getStaticStatus().screenCurrent, 1e-12);
    }
    // Pins push row 2200 to a fixed number. The loop above compares two computed values and would
    // miss a change that moved both alike.
    EXPECT_NEAR(tables.push.outputVoltage[static_cast<std::size_t>(std::lround((-45.0 + 265.0) / 0.1))],
                342.5706282915928, 1e-9);
}

TEST_F(PentodeCurveGeneratorTest, HeaderReadsBackExactly)
{
    std::ostringstream out;
    PentodeCurveGenerator::writeHeader(out, tables, "TestCurves", "gc6l6", "6L6GC test tables");
    const std::string header = out.str();
    EXPECT_NE(header.find("namespace Pyravin::TestCurves"), std::string::npos);
    EXPECT_NE(header.find("inline constexpr int gc6l6_plate_voltage_pull_count = 4201;"), std::string::npos);
    EXPECT_NE(header.find("inline constexpr int gc6l6_grid_current_push_count = 1490;"), std::string::npos);
    // Equality without a tolerance holds only if the header prints enough digits for strtod to
    // recover the same double.
    EXPECT_EQ(readArray(header, "gc6l6_plate_voltage_push_y"), tables.push.outputVoltage);
    EXPECT_EQ(readArray(header, "gc6l6_screen_current_pull_y"), tables.pull.screenCurrent);
    EXPECT_EQ(readArray(header, "gc6l6_grid_current_pull_x"), tables.pull.gridCurrentX);
}

TEST(PentodeCurveGeneratorCut, CutsToLengthAndSetsTheAnchorRows)
{
    // x from -2 V in 0.1 V steps: row 20 is 0 V, row 5 is -1.5 V.
    struct Case
    {
        const char* name;
        PentodeCurveGenerator::CurveCut cut;
        std::size_t rows;
        // Lists the rows worth checking, not the whole curve.
        std::vector<std::pair<std::size_t, double>> expected; // row, y
    };
    // Since y starts as the row number, an untouched row n still reads n. The second case asks for
    // 40 rows of a 30-row sweep and keeps 30. The third leaves row 5 at 5.0 because no bias row is
    // requested; the fourth sets bias to -1.5 V, which is row (-1.5 + 2) / 0.1 = 5, and so gets
    // -4.0 there.
    const Case cases[] = {
        {"cut only", {.points = 25}, 25, {{0, 0.0}, {20, 20.0}, {24, 24.0}}},
        {"longer than the sweep", {.points = 40}, 30, {{29, 29.0}}},
        {"ends and 0 V",
         {.points = 25, .anchored = true, .yAtFirst = -1.0, .yAtZero = -2.0, .yAtLast = -3.0},
         25,
         {{0, -1.0}, {1, 1.0}, {5, 5.0}, {20, -2.0}, {24, -3.0}}},
        {"and the bias row",
         {.points = 30,
          .anchored = true,
          .yAtFirst = -1.0,
          .yAtZero = -2.0,
          .yAtLast = -3.0,
          .hasRowAtBias = true,
          .bias = -1.5,
          .yAtBias = -4.0},
         30,
         {{0, -1.0}, {5, -4.0}, {20, -2.0}, {29, -3.0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<double> x, y;
        for (int i = 0; i < 30; ++i)
        {
            x.push_back(-2.0 + 0.1 * i);
            y.push_back(i);
        }
        PentodeCurveGenerator::cutAndAnchor(x, y, c.cut);
        // The row lookups below need these sizes to be right.
        ASSERT_EQ(x.size(), c.rows);
        ASSERT_EQ(y.size(), c.rows);
        for (const auto& [row, value] : c.expected)
            EXPECT_EQ(y[row], value) << row;
    }

    // An empty curve has no first, zero or last row to anchor. The row search answers -1, and the
    // cut must leave the vector empty instead of writing to a row.
    std::vector<double> empty;
    EXPECT_EQ(PentodeCurveGenerator::nearestRow(empty, 0.0), -1);
    PentodeCurveGenerator::cutAndAnchor(empty, empty, {.points = 3, .anchored = true});
    EXPECT_TRUE(empty.empty());
}

} // namespace
} // namespace Pyravin
