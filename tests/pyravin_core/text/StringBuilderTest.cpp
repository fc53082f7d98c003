/*
 * Checks how text is collected piece by piece and turned into a String: the growth of the buffer,
 * the handling of offsets and line counts, and the repair of invalid UTF-8 when the result is
 * taken.
 */
#include "pyravin_core/text/StringBuilder.h"

#include <gtest/gtest.h>

#include <string>

using Pyravin::String;
using Pyravin::StringBuilder;

TEST(StringBuilder, NewBuilderGivesAnEmptyString)
{
    const StringBuilder builder;
    const String text = builder.toString();
    EXPECT_FALSE(text.isNull());
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(builder.getCapacity(), 128);
}

TEST(StringBuilder, CapacityGrowsToTwiceMinusTwoMadeOdd)
{
    struct Case
    {
        std::vector<int> appends;
        int64_t capacity;
    };
    // Capacities run 128, 255, 509, 1017, 2033, 4065, 8129. From 128, twice minus two is 254, made
    // odd 255. One byte stays spare: 127 characters still fit into 128, but 128 do not.
    const Case cases[] = {{{127}, 128},  {{128}, 255},      {{200}, 255},
                          {{300}, 509},  {{200, 100}, 509}, {{200, 100, 300}, 1017},
                          {{5000}, 8129}};
    for (const auto& c : cases)
    {
        StringBuilder builder;
        int64_t total = 0;
        for (const int n : c.appends)
        {
            builder.append(std::string(static_cast<size_t>(n), 'x').c_str());
            total += n;
        }
        EXPECT_EQ(builder.getCapacity(), c.capacity) << c.appends.size();
        EXPECT_EQ(builder.toString().getSizeInBytes(false), total);
    }
}

TEST(StringBuilder, AppendsFromAByteOffsetAndChains)
{
    StringBuilder builder;
    // Offset 2 leaves "llo" of "hello" and offset 1 leaves "b" of "ab"; line counts of zero or
    // less add nothing.
    builder.append(String("hello"), 2).append("ab", 1).newLine(2).newLine(0).newLine(-3).append(String());
    EXPECT_EQ(builder.toString().toStdString(), "llob\n\n");
}

TEST(StringBuilder, ToStringNormalises)
{
    StringBuilder builder;
    builder.appendBytes("a\xFF", 2);
    // The byte FF is accepted when appended and becomes U+FFFD in the finished string.
    EXPECT_EQ(builder.toString().toStdString(), "a\xEF\xBF\xBD");
}
