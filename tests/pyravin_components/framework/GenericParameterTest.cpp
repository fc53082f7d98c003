/*
 * Checks the mapper that turns a position on the axis 0..1 into the text of a value, and typed
 * text back into a position. A mapper holds a table of slices, each with its stretch of the axis,
 * its range and either a number format or a label. The tests build that table from one numeric
 * range, from a list of labels or from ready slices, then try both directions, including text that
 * does not parse and positions off the axis.
 */
#include "pyravin_components/parameters/GenericParameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Pyravin;

namespace
{

using Mapper = ParameterTextToValueMapper<double>;

std::string text(const String& s)
{
    return s.toStdString();
}

// Sets the two ends only; the other fields keep the defaults of Range.
Range<double> rangeOf(double start, double end)
{
    Range<double> range;
    range.start = start;
    range.end = end;
    return range;
}

Array<String> labelsOf(std::initializer_list<const char*> names)
{
    Array<String> labels;
    for (const char* name : names)
        labels.add(name);
    return labels;
}

/** A label on the first nanometre of the axis, then -92..0 dB: the layout of a level knob with an "off" end.
 */
Mapper offThenDecibels()
{
    PointersArray<ParameterRangeSlice<double>> slices;
    // The slices are added in axis order and meet at 1e-9, so together they cover 0..1 without a
    // gap.
    slices.add(new LabeledParameterRangeSlice<double>(0.0, 1e-9, false, rangeOf(0.0, 1.0), "Off"));
    slices.add(new NumericParameterRangeSlice<double>(1e-9, 1.0, false, rangeOf(-92.0, 0.0), "dB", "%.1f"));
    return Mapper(slices);
}

} // namespace

TEST(GenericParameterTest, NumericMapperShowsAndParsesValuesWithTheirUnit)
{
    const Mapper mapper(0.0, 10.0, ScaleType::Linear, 1, "ms");
    EXPECT_EQ(text(mapper.getName()), "ParameterTextToValueMapper");
    // A new mapper stands at position 0.5, which is 5.0 on 0..10.
    EXPECT_EQ(mapper.getNormalizedValue(), 0.5);
    EXPECT_EQ(text(mapper.getFullTextValue()), "5.0 ms");
    EXPECT_EQ(text(mapper.getValueAsString()), "5.0");

    struct Case
    {
        const char* typed;
        bool accepted;
        double position;
    };
    // The unit may be missing, in either case or without a space. Numbers outside the range go to
    // the nearest end: 12 becomes 10, position 1.0, and -3 becomes 0. Text without a number or
    // with something after the unit is refused.
    for (const Case c :
         {Case{"7.5ms", true, 0.75}, Case{"7.5 MS", true, 0.75}, Case{"  7.5 ms  ", true, 0.75},
          Case{"12 ms", true, 1.0}, Case{"-3", true, 0.0}, Case{"abc", false, -1.0},
          Case{"10 ms 5", false, -1.0}, Case{"", false, -1.0}, Case{"ms", false, -1.0}})
    {
        double out = -1.0;
        EXPECT_EQ(mapper.getNormalizedValueFromString(c.typed, out), c.accepted) << c.typed;
        // -1.0 is no valid position, so it shows that refused text leaves the output untouched.
        EXPECT_DOUBLE_EQ(out, c.position) << c.typed;
    }

    double real = -1.0;
    EXPECT_TRUE(mapper.getValueFromString("2.5 ms", real));
    EXPECT_EQ(real, 2.5);
    EXPECT_FALSE(mapper.getValueFromString("12", real));
    // A refusal leaves the 2.5 of the earlier call in place. This form gives the value in its
    // unit, not a position.
    EXPECT_EQ(real, 2.5);
}

TEST(GenericParameterTest, TextsOfSignedAndUnitlessMappers)
{
    const Mapper gain(-12.0, 12.0, ScaleType::Linear, 1, "dB");
    EXPECT_EQ(text(gain.getValueAsString()), "0.0");
    EXPECT_EQ(text(gain.getFullTextValue()), "0.0 dB");

    const Mapper plain(0.0, 100.0, ScaleType::Linear, 0, "");
    // Zero decimals print no point, and no blank follows the number.
    EXPECT_EQ(text(plain.getFullTextValueFor(0.25)), "25");
    double out = -1.0;
    EXPECT_TRUE(plain.getNormalizedValueFromString(" 40 ", out));
    EXPECT_DOUBLE_EQ(out, 0.4);
}

TEST(GenericParameterTest, ShapeValuesFollowTheScaleType)
{
    struct Case
    {
        ScaleType type;
        float curve;
        float curvePoint;
    };
    for (const Case c :
         {Case{ScaleType::Taper, 9.0f, 0.0f}, Case{ScaleType::InverseSCurve, 9.0f, 0.0f},
          Case{ScaleType::BreakPoint, 0.5f, 0.1f}, Case{ScaleType::InverseBreakPoint, 0.5f, 0.1f},
          Case{ScaleType::Linear, 0.0f, 0.0f}, Case{ScaleType::Stepped, 0.0f, 0.0f}})
    {
        const Mapper mapper(0.0, 1.0, c.type, 2, "");
        // The constructor takes no shape values, so these come from the scale type alone.
        const Range<double>& range = mapper.getSlice(0).range;
        EXPECT_EQ(range.curve, c.curve) << static_cast<int>(c.type);
        EXPECT_EQ(range.curvePoint, c.curvePoint) << static_cast<int>(c.type);
    }

    // Break point (0.5, 0.1), with the single-precision shape values: a quarter of the axis shows 0.05 of the
    // range and parses back.
    const Mapper breakPoint(0.0, 100.0, ScaleType::BreakPoint, 2, "");
    // 0.25 is half way to the break at 0.5, hence half of 0.1: 0.05 * 100 = 5.
    EXPECT_NEAR(breakPoint.getValueFor(0.25), 5.0, 1e-6);
    double out = -1.0;
    EXPECT_TRUE(breakPoint.getNormalizedValueFromString("5", out));
    EXPECT_NEAR(out, 0.25, 1e-6);
}

TEST(GenericParameterTest, LabelledMapperSelectsEqualSlices)
{
    Mapper mapper(labelsOf({"X", "Y", "Z"}));
    struct Shown
    {
        double position;
        const char* label;
    };
    // Three labels cut the axis at 1/3 and 2/3. Position 1.0 belongs to the last slice, whose end
    // is inclusive.
    for (const Shown s : {Shown{0.2, "X"}, Shown{0.5, "Y"}, Shown{0.9, "Z"}, Shown{1.0, "Z"}})
        EXPECT_EQ(text(mapper.getFullTextValueFor(s.position)), s.label) << s.position;

    double out = -1.0;
    EXPECT_TRUE(mapper.getNormalizedValueFromString("z", out));
    // A label maps to the middle of its slice, (2/3 + 1) / 2 = 5/6, and its case does not matter.
    EXPECT_DOUBLE_EQ(out, 5.0 / 6.0);
    out = -1.0;
    EXPECT_FALSE(mapper.getNormalizedValueFromString("W", out));
    EXPECT_FALSE(mapper.getNormalizedValueFromString("0.5", out));
    EXPECT_EQ(out, -1.0);

    EXPECT_EQ(text(mapper.getIndexedTextValue(1)), "Y");
    // Compared exactly: an end built up from rounded thirds could miss 1.0 and leave the top of
    // the axis without a slice.
    EXPECT_EQ(mapper.getSlice(2).normalizedEnd, 1.0);
    EXPECT_TRUE(mapper.getSlice(2).isLast);
    EXPECT_FALSE(mapper.getSlice(1).isLast);
}

TEST(GenericParameterTest, PositionsAndIndexesOffTheTableSelectTheNearestSlice)
{
    // A knob value outside 0..1 or an index beyond the labels must not select a slice that does not exist.
    const Mapper mapper(labelsOf({"Low", "Mid", "High"}));
    struct Case
    {
        double position;
        const char* label;
    };
    // NaN compares false with every bound, so it needs a defined result of its own: the first
    // slice.
    for (const Case c : {Case{-0.2, "Low"}, Case{1.5, "High"}, Case{NAN, "Low"}})
        EXPECT_EQ(text(mapper.getFullTextValueFor(c.position)), c.label) << c.position;
    EXPECT_EQ(text(mapper.getIndexedTextValue(-1)), "Low");
    EXPECT_EQ(text(mapper.getIndexedTextValue(7)), "High");

    const Mapper level(0.0, 10.0, ScaleType::Linear, 1, "dB");
    // Position 2.0 is held at 1.0, the top of the range.
    EXPECT_EQ(text(level.getFullTextValueFor(2.0)), "10.0 dB");
}

TEST(GenericParameterTest, SlicesMapperCombinesALabelAndANumericStretch)
{
    const Mapper mapper = offThenDecibels();
    // One label slice among numeric ones does not make the whole mapper labelled.
    EXPECT_FALSE(mapper.getIsLabeled());
    EXPECT_TRUE(mapper.getSlice(1).isLast);
    EXPECT_EQ(text(mapper.getFullTextValueFor(0.0)), "Off");
    EXPECT_EQ(text(mapper.getFullTextValueFor(1.0)), "0.0 dB");

    struct Case
    {
        const char* typed;
        double position;
    };
    // -46 is half way through -92..0, so it lies half way through the second slice.
    const double middle = 1e-9 + (1.0 - 1e-9) * 0.5;
    // "0" gives position 0.0 although the second slice shows 0 dB at its top, because 0 also lies
    // in the label slice's range 0..1. -100 and 5 lie in neither range and go to the ends of the
    // axis.
    for (const Case c : {Case{"-46", middle}, Case{"0", 0.0}, Case{"-100", 0.0}, Case{"5", 1.0}})
    {
        double out = -1.0;
        EXPECT_TRUE(mapper.getNormalizedValueFromString(c.typed, out)) << c.typed;
        EXPECT_NEAR(out, c.position, 1e-12) << c.typed;
    }
}

TEST(GenericParameterTest, AssignmentCopiesSlicesAndTheDefaultPosition)
{
    const Mapper source(0.0, 10.0, ScaleType::Linear, 1, "ms");
    source.setNormalizedValue(0.9);
    Mapper target(labelsOf({"A", "B"}));
    target = source;
    // The current position 0.9 is not taken over; the target stands at the default again.
    EXPECT_EQ(target.getNormalizedValue(), 0.5);
    EXPECT_EQ(target.getDefaultNormalizedValue(), 0.5);
    EXPECT_FALSE(target.getIsLabeled());
    ASSERT_EQ(target.getNumSlices(), 1);
    EXPECT_TRUE(target.getSlice(0) == source.getSlice(0));
    EXPECT_EQ(text(target.getFullTextValue()), "5.0 ms");

    const Mapper copied(offThenDecibels());
    EXPECT_EQ(copied.getNumSlices(), 2);
    EXPECT_EQ(text(copied.getFullTextValueFor(0.0)), "Off");

    NumericParameterRangeSlice<double> a(0.0, 1.0, true, rangeOf(0.0, 1.0), "dB", "%.1f");
    NumericParameterRangeSlice<double> b(0.0, 1.0, true, rangeOf(0.0, 1.0), "ms", "%.3f");
    // Unit and number format differ here and the slices still compare equal, so neither takes part
    // in the comparison.
    EXPECT_TRUE(a == b);
    b.range.endInclusive = false;
    EXPECT_TRUE(a != b);
    b.range.endInclusive = true;
    b.normalizedEnd = NAN;
    a.normalizedEnd = NAN;
    // NaN is not equal to itself, so slices that both end at NaN differ.
    EXPECT_FALSE(a == b);
}
