#include "pyravin_core/math/Curves.h"

#include <gtest/gtest.h>

using Pyravin::ScaleType;
using Pyravin::Math::Curves;

TEST(Curves, ExamplesOfEveryKind)
{
    struct Case
    {
        ScaleType type;
        double shape, breakValue, input, expected;
    };
    const Case cases[] = {
        {ScaleType::Taper, 3, 0, 0.5, 0.25},
        {ScaleType::InverseTaper, 3, 0, 0.25, 0.5},
        {ScaleType::Taper, 1, 0, 0.37, 0.37},
        {ScaleType::SCurve, 3, 0, 0.25, 0.125},
        {ScaleType::SCurve, 3, 0, 0.75, 0.875},
        {ScaleType::InverseSCurve, 3, 0, 0.25, 0.375},
        {ScaleType::BreakPoint, 0.25, 0.75, 0.25, 0.75},
        {ScaleType::BreakPoint, 0.25, 0.75, 0.5, 0.75 + 0.25 * (0.25 / 0.75)},
        {ScaleType::BreakPoint, 2, 0.75, 0.5, 0.75},
        {ScaleType::BreakPoint, 0.25, 1, 0.4, 0.4},
        {ScaleType::InverseBreakPoint, 0.25, 0.75, 0.75, 0.25},
        {ScaleType::Stepped, 4, 0, 0, 0.125},
        {ScaleType::Stepped, 4, 0, 0.3, 0.375},
        {ScaleType::Stepped, 4, 0, 1, 0.875},
        {ScaleType::Stepped, 2.5, 0, 0.9, 0.75},  // two steps
        {ScaleType::Stepped, 3.5, 0, 0.9, 0.875}, // four steps
        {ScaleType::Linear, 3, 0, 0.3, 0.3},
        {static_cast<ScaleType>(8), 3, 0, 0.3, 0.3},
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR(Curves::applyCurve<double>(c.input, c.type, c.shape, c.breakValue), c.expected, 1e-12)
            << static_cast<int>(c.type) << " at " << c.input;
        EXPECT_NEAR(Curves::applyCurve<float>(float(c.input), c.type, float(c.shape), float(c.breakValue)),
                    c.expected, 1e-6);
    }
}

TEST(Curves, ReverseUndoesEveryKindButSteps)
{
    const ScaleType reversible[] = {ScaleType::Taper,      ScaleType::InverseTaper,
                                    ScaleType::SCurve,     ScaleType::InverseSCurve,
                                    ScaleType::BreakPoint, ScaleType::InverseBreakPoint};
    for (const auto type : reversible)
        for (double v = 0.0; v <= 1.0; v += 0.0625)
        {
            const double curved = Curves::applyCurve<double>(v, type, 0.3, 0.6);
            EXPECT_NEAR(Curves::applyReverseCurve<double>(curved, type, 0.3, 0.6), v, 1e-12);
            const double tapered = Curves::applyCurve<double>(v, type, 3.0, 0.6);
            EXPECT_NEAR(Curves::applyReverseCurve<double>(tapered, type, 3.0, 0.6), v, 1e-12);
            EXPECT_EQ(Curves::linearizeFromCurve(float(curved), type, 0.3f, 0.6f),
                      Curves::applyReverseCurve<float>(float(curved), type, 0.3f, 0.6f));
        }
    EXPECT_EQ(Curves::applyReverseCurve<double>(0.25, ScaleType::Taper, 3, 0), 0.5);
    EXPECT_EQ(Curves::applyReverseCurve<double>(0.3, ScaleType::Stepped, 4, 0), 0.3);
    EXPECT_EQ(Curves::linearizeFromCurve(0.3f, ScaleType::Stepped, 4, 0), 0.3f);

    for (int kind = 0; kind <= 6; ++kind)
    {
        const auto type = static_cast<ScaleType>(kind);
        EXPECT_NEAR(Curves::applyCurve<double>(0.0, type, 3.0, 0.6), 0.0, 1e-15) << kind;
        EXPECT_NEAR(Curves::applyCurve<double>(1.0, type, 3.0, 0.6), 1.0, 1e-15) << kind;
    }
}
