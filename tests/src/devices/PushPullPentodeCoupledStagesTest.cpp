/*
 * Checks a push-pull pentode pair that turns a drive signal into output by looking up curves for
 * plate voltage, screen current and grid current. The curves reach a section in three ways: loaded
 * from generated tables, swept by the section itself, or shared as objects between sections, and
 * the tests demand equal output from all three. Each sample moves the two grids in opposite
 * directions around the bias, and the idle output has to come out as zero. The longest test holds
 * the block path to the per-sample path bit by bit.
 */
#include "devices/stages/ParametricPushPullPentodeCoupledStages.h"
#include "devices/stages/PentodeCurveGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace Pyravin
{
namespace
{

const PentodeStageComponents sixL6Stage{470, 465, 2200, 2200, 2500, 1, 1e50, 1e50, 0};
const PushPullPentodeCoupledStagesComponents sixL6Pair{sixL6Stage, sixL6Stage};
constexpr double bias = -36.0;
// The push grid gets bias + x and the pull grid bias + x * imbalance. The negative sign makes them
// move in opposite directions, and the pull side swings 6 % further: a drive of 10 gives -26 V and
// -46.6 V.
constexpr double imbalance = -1.06;

// Loads the generated tables in the order the amplifier models load theirs.
void loadCurves(ParametricPushPullPentodeCoupledStages& section, PentodeType::Value type,
                const PentodeCurveGenerator::PushPullTables& tables)
{
    // The section returns null for a type it was not built with, so type has to match the one
    // given to its constructor.
    PushPullPentodeCoupledStages& pair = *section.getPushPullPentodeCoupledStages(type);
    // Takes the init method as a member pointer, so one lambda serves the three kinds of curve. A
    // failing ASSERT_TRUE leaves just this lambda; the loads after it still run.
    const auto load =
        [](auto init, PushPullPentodeStage& stage, const std::vector<double>& x, const std::vector<double>& y)
    { ASSERT_TRUE((stage.*init)(x.data(), y.data(), static_cast<int>(x.size()))); };
    using Stage = PushPullPentodeStage;
    load(&Stage::initGridCurrentInterpolator, pair.getPushStage(), tables.push.gridCurrentX,
         tables.push.gridCurrent);
    load(&Stage::initGridCurrentInterpolator, pair.getPullStage(), tables.pull.gridCurrentX,
         tables.pull.gridCurrent);
    load(&Stage::initScreenCurrentInterpolator, pair.getPushStage(), tables.push.x,
         tables.push.screenCurrent);
    load(&Stage::initScreenCurrentInterpolator, pair.getPullStage(), tables.pull.x,
         tables.pull.screenCurrent);
    load(&Stage::initPlateVoltageInterpolator, pair.getPushStage(), tables.push.x, tables.push.outputVoltage);
    load(&Stage::initPlateVoltageInterpolator, pair.getPullStage(), tables.pull.x, tables.pull.outputVoltage);
    // Has to follow the loads, because the idle state depends on the curves now in place.
    section.refreshIdleState();
}

// The tables are computed once for the suite, while gtest builds a new fixture object for each
// test. Every test therefore starts with a section that carries no filter memory from another.
class PushPullPentodeCoupledStagesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        tables = PentodeCurveGenerator::generatePushPull(PentodeType::SixL6GC, sixL6Pair);
    }

    void SetUp() override { loadCurves(section, PentodeType::SixL6GC, tables); }

    static PentodeCurveGenerator::PushPullTables tables;
    // The two closing false flags build the section without curves of its own, which is why SetUp
    // has to load them. The sections built with true, true below work without a load.
    ParametricPushPullPentodeCoupledStages section{
        sixL6Pair, PentodeType::SixL6GC, bias, imbalance, 176400, false, false};
};

PentodeCurveGenerator::PushPullTables PushPullPentodeCoupledStagesTest::tables;

TEST_F(PushPullPentodeCoupledStagesTest, SilenceAtIdleIsExactlyZero)
{
    std::vector<double> block(64, 0.0);
    section.process(block.data(), block.data(), 64);
    for (const double y : block)
        ASSERT_EQ(y, 0.0);

    // After a loud block, the reset has to bring back the idle state, so that the next silent
    // block is zero from its first sample on with no decay left over.
    std::vector<double> loud(64, 30.0);
    section.process(loud.data(), loud.data(), 64);
    section.resetMemory();
    std::fill(block.begin(), block.end(), 0.0);
    section.process(block.data(), block.data(), 64);
    EXPECT_EQ(block.front(), 0.0);
    EXPECT_EQ(block.back(), 0.0);
}

// A NaN or infinite input is replaced by a drive of zero, so it must neither sound nor stay in the
// filter memory.
TEST_F(PushPullPentodeCoupledStagesTest, NonFiniteInputIsHeardAsSilence)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> block = {0, nan, 0, inf, -inf, 0};
    section.process(block.data(), block.data(), static_cast<int>(block.size()));
    for (const double y : block)
        EXPECT_EQ(y, 0.0);

    // Processing is in place, so signal[3] below is the output for the input 10 that follows the
    // NaN. It is negative because the pair inverts.
    std::vector<double> signal = {5, 10, nan, 10, 5};
    section.process(signal.data(), signal.data(), static_cast<int>(signal.size()));
    for (const double y : signal)
        EXPECT_TRUE(std::isfinite(y));
    EXPECT_LT(signal[3], 0.0); // positive drive again after the gap
}

TEST_F(PushPullPentodeCoupledStagesTest, SweptCurvesEqualLoadedTables)
{
    ParametricPushPullPentodeCoupledStages swept(sixL6Pair, PentodeType::SixL6GC, bias, imbalance, 176400,
                                                 true, true);
    // The section holds a pair for its own type; asking for another one gives null.
    EXPECT_EQ(swept.getPushPullPentodeCoupledStages(PentodeType::EL34), nullptr);
    PushPullPentodeStage& push = swept.getPushPullPentodeCoupledStages(PentodeType::SixL6GC)->getPushStage();
    EXPECT_TRUE(push.getHasGridCurrentCurve());
    EXPECT_EQ(push.getOutputImpedance(), push.getPlateOutputImpedance());

    // The copy b is taken before either call, because both sections overwrite their input.
    std::vector<double> a = {0, 1, -3, 12.5, 40, -60, 0.25}, b = a;
    swept.process(a.data(), a.data(), static_cast<int>(a.size()));
    section.process(b.data(), b.data(), static_cast<int>(b.size()));
    EXPECT_EQ(a, b);
}

TEST_F(PushPullPentodeCoupledStagesTest, SharedCurvesSoundLikeOwnCurvesAndAreOneObject)
{
    using Curve = BaseUnbypassedCathodePentodeStage::Curve;
    // Builds a curve object that stages can share, instead of letting each stage build its own
    // from the arrays.
    const auto make = [](const std::vector<double>& x, const std::vector<double>& y)
    { return BaseUnbypassedCathodePentodeStage::makeCurve(x.data(), y.data(), static_cast<int>(x.size())); };
    // The order is plate voltage, screen current, grid current, as shareCurves is called below.
    // The three have the same type, so a swap would compile and merely give wrong output.
    const std::shared_ptr<const Curve> push[3] = {make(tables.push.x, tables.push.outputVoltage),
                                                  make(tables.push.x, tables.push.screenCurrent),
                                                  make(tables.push.gridCurrentX, tables.push.gridCurrent)};
    const std::shared_ptr<const Curve> pull[3] = {make(tables.pull.x, tables.pull.outputVoltage),
                                                  make(tables.pull.x, tables.pull.screenCurrent),
                                                  make(tables.pull.gridCurrentX, tables.pull.gridCurrent)};
    // One point cannot form a curve, so the result is null.
    EXPECT_EQ(BaseUnbypassedCathodePentodeStage::makeCurve(tables.push.x.data(), tables.push.x.data(), 1),
              nullptr);

    // Gives both stages of a section the shared curves and returns its pull stage for the identity
    // checks. The pointer stays usable while the section lives. The idle state is refreshed last,
    // once the curves are in.
    const auto shareInto = [&](ParametricPushPullPentodeCoupledStages& shared)
    {
        PushPullPentodeCoupledStages& pair = *shared.getPushPullPentodeCoupledStages(PentodeType::SixL6GC);
        pair.getPushStage().shareCurves(push[0], push[1], push[2]);
        pair.getPullStage().shareCurves(pull[0], pull[1], pull[2]);
        // A missing curve keeps the one the stage has.
        pair.getPullStage().shareCurves(nullptr, nullptr, nullptr);
        shared.refreshIdleState();
        return &pair.getPullStage();
    };
    ParametricPushPullPentodeCoupledStages first(sixL6Pair, PentodeType::SixL6GC, bias, imbalance, 176400,
                                                 false, false);
    ParametricPushPullPentodeCoupledStages second(sixL6Pair, PentodeType::SixL6GC, bias, imbalance, 176400,
                                                  false, false);
    const PushPullPentodeStage* firstPull = shareInto(first);
    const PushPullPentodeStage* secondPull = shareInto(second);
    EXPECT_TRUE(firstPull->getHasGridCurrentCurve());
    // Compares addresses, not contents: both sections have to point at the very objects made
    // above, which rules out copies.
    EXPECT_EQ(firstPull->getPlateVoltageCurve(), pull[0].get());
    EXPECT_EQ(secondPull->getScreenCurrentCurve(), firstPull->getScreenCurrentCurve());
    EXPECT_EQ(secondPull->getGridCurrentCurve(), pull[2].get());

    // The last two drives leave the tables at both ends. A drive of 300 puts the push grid at 264
    // V and the pull grid at -354 V, and -300 puts them at -336 V and 282 V.
    std::vector<double> own = {0, 1, -3, 12.5, 40, -60, 0.25, 300, -300}, a = own, b = own;
    section.process(own.data(), own.data(), static_cast<int>(own.size()));
    first.process(a.data(), a.data(), static_cast<int>(a.size()));
    second.process(b.data(), b.data(), static_cast<int>(b.size()));
    EXPECT_EQ(a, own);
    EXPECT_EQ(b, own);
}

// Both types run at the same nominal bias on curves swept for them. The idle output differs by
// type, so the value taken off has to match the point at which the type really rests, or silence
// would come out as a constant offset.
TEST(PushPullPentodeCoupledStages, TypeBiasOffsetMovesTheIdlePoint)
{
    for (const PentodeType::Value type :
         {static_cast<PentodeType::Value>(2), static_cast<PentodeType::Value>(3)})
    {
        ParametricPushPullPentodeCoupledStages section(sixL6Pair, type, bias, imbalance, 48000, true, true);
        std::vector<double> block(16, 0.0);
        section.process(block.data(), block.data(), 16);
        for (const double y : block)
            ASSERT_EQ(y, 0.0) << "type " << type;
    }
}

TEST_F(PushPullPentodeCoupledStagesTest, BlocksGiveThePerSampleOutputBitForBit)
{
    // Drives across the whole table, past both of its ends, onto knots and through non-finite inputs, in
    // blocks of every remainder of four, one run in place.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> signal;
    for (int i = 0; i < 400; ++i)
        signal.push_back(150.0 * std::sin(0.05 * i) * std::sin(0.0031 * i + 0.2));
    // The curve belongs to the fixture's section, which lives through the whole test, so the knot
    // pointer below stays valid.
    const PushPullPentodeStage::Curve& pushCurve =
        *section.getPushPullPentodeCoupledStages(PentodeType::SixL6GC)->getPushStage().getPlateVoltageCurve();
    const double* knots = pushCurve.getInterpolator().x;
    const int numKnots = pushCurve.getInterpolator().count;
    // The push grid sits at bias + x, so subtracting the bias puts it on a knot: for a first knot
    // at -265 V the drive is -229, and -36 - 229 = -265. Together with the sine samples this makes
    // 412 inputs.
    for (const double x : {knots[0] - bias, knots[1] - bias, knots[numKnots - 1] - bias,
                           knots[numKnots / 2] - bias, 1e4, -1e4, 1e300, nan, -inf, inf, -0.0, 0.0})
        signal.push_back(x);

    // Drive gains: none, one, and one whose products overflow to infinity (heard as silence).
    for (const double driveGain : {1.0, 0.37, 1e10})
    {
        // Three separate sections, built anew for each gain, because the output filter keeps state
        // from sample to sample and a shared one would mix the runs.
        ParametricPushPullPentodeCoupledStages reference{
            sixL6Pair, PentodeType::SixL6GC, bias, imbalance, 176400, false, false};
        ParametricPushPullPentodeCoupledStages blocks{
            sixL6Pair, PentodeType::SixL6GC, bias, imbalance, 176400, false, false};
        ParametricPushPullPentodeCoupledStages unfilteredBlocks{
            sixL6Pair, PentodeType::SixL6GC, bias, imbalance, 176400, false, false};
        loadCurves(reference, PentodeType::SixL6GC, tables);
        loadCurves(blocks, PentodeType::SixL6GC, tables);
        loadCurves(unfilteredBlocks, PentodeType::SixL6GC, tables);
        PushPullPentodeCoupledStages& perSample =
            *reference.getPushPullPentodeCoupledStages(PentodeType::SixL6GC);
        std::vector<double> expected;
        for (const double input : signal)
        {
            const double drive = input * driveGain;
            // Spells out the rule the block code has to follow: multiply by the gain first, then
            // replace a result that is not finite by zero.
            const double x = std::isfinite(drive) ? drive : 0.0;
            expected.push_back(perSample.process(bias + x, bias + x * imbalance));
        }

        PushPullPentodeCoupledStages& block = *blocks.getPushPullPentodeCoupledStages(PentodeType::SixL6GC);
        // The same blocks as unfiltered differences, then through the pair's output filter.
        PushPullPentodeCoupledStages& unfiltered = *unfilteredBlocks.getActiveStages();
        std::vector<double> out(signal.size()), twoPass(signal.size());
        size_t start = 0;
        // The first eight lengths cover 90 samples and the last is cut to the remaining 322.
        // Filter state has to carry over between blocks, and a block of length 0 must leave it
        // alone.
        for (const int length : {0, 1, 3, 4, 5, 6, 7, 64, 1000})
        {
            const int n = static_cast<int>(std::min(signal.size() - start, static_cast<size_t>(length)));
            if (length == 5)
            {
                // This block starts at sample 8. Its input is copied into the output buffer first,
                // so that source and destination are the same memory during the call.
                std::copy_n(signal.begin() + static_cast<long>(start), n,
                            out.begin() + static_cast<long>(start));
                block.process(out.data() + start, out.data() + start, n, bias, imbalance, driveGain);
            }
            else
            {
                block.process(signal.data() + start, out.data() + start, n, bias, imbalance, driveGain);
            }
            unfiltered.processUnfiltered(signal.data() + start, twoPass.data() + start, n, bias, imbalance,
                                         driveGain);
            // Filtering the differences in a second pass has to match the one-pass result, so the
            // first pass must leave the filter untouched; a sample filtered twice would differ.
            unfiltered.getOutputFilter().process(twoPass.data() + start, twoPass.data() + start, n);
            start += static_cast<size_t>(n);
        }
        // Makes sure the blocks reached the end; otherwise the tail of out would still hold its
        // initial zeros.
        ASSERT_EQ(start, signal.size());
        for (size_t i = 0; i < signal.size(); ++i)
            ASSERT_EQ(std::memcmp(&out[i], &expected[i], sizeof(double)), 0)
                << "drive gain " << driveGain << ", sample " << i << ": " << out[i] << " against "
                << expected[i];
        for (size_t i = 0; i < signal.size(); ++i)
            ASSERT_EQ(std::memcmp(&twoPass[i], &expected[i], sizeof(double)), 0)
                << "unfiltered, drive gain " << driveGain << ", sample " << i << ": " << twoPass[i]
                << " against " << expected[i];
    }
}

// With no curves loaded and the first of the two flags false, the section must answer a nonzero
// drive with zeros instead of reading a curve that is not there or passing the input through.
TEST(PushPullPentodeCoupledStages, TypeWithoutCurvesGivesSilence)
{
    ParametricPushPullPentodeCoupledStages section(sixL6Pair, PentodeType::EL34, bias, imbalance, 48000,
                                                   false, true);
    std::vector<double> block = {1, 2, 3};
    section.process(block.data(), block.data(), 3);
    EXPECT_EQ(block, std::vector<double>(3, 0.0));
}

} // namespace
} // namespace Pyravin
