/*
 * Tests the Wright omega function, the solution w of w + ln(w) = t, in two forms: an exact
 * evaluation and a faster cubic table. The exact form is checked first against reference values
 * and then serves as the yardstick for the table. Outside its range the table has to answer NaN
 * rather than extrapolate.
 */
#include "devices/junctions/WrightOmega.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Pyravin
{
namespace
{

TEST(WrightOmega, ExactAgreesWithScipy)
{
    struct Case
    {
        double t;
        double
            expected; // scipy.special.wrightomega(t), checked against mpmath's lambertw(exp(t)) at 40 digits
    };
    // At t = 1 the result is 1, because 1 + ln(1) = 1. The tolerance is relative, about two units
    // in the last place near 1, so tiny results such as the one at t = -50 are checked as strictly
    // as large ones.
    for (const Case& c :
         {Case{-50.0, 1.9287498479639178e-22}, Case{-7.0, 0.0009110515723789146},
          Case{-2.0, 0.12002823898764123}, Case{-0.5, 0.4046738485459385}, Case{0.0, 0.5671432904097838},
          Case{0.5, 0.7662486081617502}, Case{1.0, 1.0}, Case{3.0, 2.207940031569323},
          Case{10.0, 7.929420095019697}, Case{81.25, 76.90739792621416}, Case{500.0, 493.7978737290337},
          Case{2039.5, 2031.8832816330926}})
        EXPECT_NEAR(WrightOmega::exact(c.t), c.expected, 4e-16 * c.expected) << c.t;

    constexpr double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(WrightOmega::exact(-infinity), 0.0);
    // For very negative t the result approaches exp(t), and exp(-800) lies below the smallest
    // subnormal double, so it is exactly 0.
    EXPECT_EQ(WrightOmega::exact(-800.0), 0.0);
    EXPECT_EQ(WrightOmega::exact(infinity), infinity);
    EXPECT_TRUE(std::isnan(WrightOmega::exact(std::numeric_limits<double>::quiet_NaN())));
}

TEST(WrightOmega, TableStaysWithin1e10OfTheExactValue)
{
    const WrightOmega omega;
    double largest = 0.0, largestAt = 0.0;
    // Every piece, at its node (where the table holds the exact value, up to the last bit) and inside it,
    // where cubic interpolation errs most.
    for (int octave = 0; octave < WrightOmega::numOctaves; ++octave)
    {
        // Each octave covers t + shift from 2^octave to twice that, cut into equal pieces of width
        // h; octave 3 runs from 8 to 16. Pieces therefore double in width from one octave to the
        // next.
        const double h = std::ldexp(1.0, octave) / WrightOmega::piecesPerOctave;
        for (int k = 0; k < WrightOmega::piecesPerOctave; ++k)
        {
            const double node = std::ldexp(1.0, octave) + k * h - WrightOmega::shift;
            ASSERT_NEAR(omega(node), WrightOmega::exact(node), 2.3e-16 * WrightOmega::exact(node)) << node;
            for (const double fraction : {0.21, 0.5, 0.79, 0.999})
            {
                const double t = node + fraction * h;
                const double error = std::abs(omega(t) - WrightOmega::exact(t));
                if (error > largest)
                {
                    largest = error;
                    largestAt = t;
                }
            }
        }
    }
    EXPECT_LE(largest, 1e-10) << "at t = " << largestAt;
}

TEST(WrightOmega, TableAnswersNaNOutsideItsRange)
{
    const WrightOmega omega;
    constexpr double infinity = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(std::isfinite(omega(WrightOmega::lowest)));
    // The range is half open: lowest belongs to it, highest does not, so the last valid argument
    // is the double just below highest.
    EXPECT_TRUE(std::isfinite(omega(std::nextafter(WrightOmega::highest, 0.0))));
    for (const double t : {std::nextafter(WrightOmega::lowest, -infinity), WrightOmega::highest, -1e6, 1e300,
                           infinity, -infinity, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_TRUE(std::isnan(omega(t))) << t;
}

} // namespace
} // namespace Pyravin
