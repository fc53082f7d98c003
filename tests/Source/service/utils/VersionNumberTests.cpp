/*
 * Runs pairs of version texts through VersionNumber::compare in both directions and checks only
 * the sign of each result.
 */
#include "integrations/quenlo/utils/VersionNumber.h"

#include <gtest/gtest.h>

TEST(VersionNumber, ComparesFieldsAsNumbers)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };
    // Missing fields count as zero, so "1.2" equals "1.2.0", and a suffix sorts before the bare
    // version. The twenty-digit field exceeds 64 bits yet must still rank above 9.
    const Case cases[] = {
        {"1.10.0", "1.9.0", 1},
        {"1.9.0", "1.10.0", -1},
        {"1.2.2", "1.2.2", 0},
        {"1.2.2", "1.2.3", -1},
        {"1.2", "1.2.0", 0},
        {"1.2.2", "1.2.2-RC1", 1},
        {"1.2.2-rc1", "1.2.2-RC1", 0},
        {"1.2.2-RC1", "1.2.2-RC2", -1},
        {"01.2", "1.2", 0},
        {"2", "10", -1},
        {"", "0", 0},
        {"1.3 beta", "1.3", -1},
        {"1.2.10", "1.2.9", 1},
        {"99999999999999999999.1", "9.1", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const int order = VersionNumber::compare(c.a, c.b);
        // Reduces any magnitude to -1, 0 or 1.
        EXPECT_EQ((order > 0) - (order < 0), c.expected);
        const int reverse = VersionNumber::compare(c.b, c.a);
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.expected);
    }
}
