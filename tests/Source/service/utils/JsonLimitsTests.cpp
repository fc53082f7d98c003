/*
 * Builds JSON texts on both sides of the depth and width bounds and compares the refusal that
 * check returns, an empty string standing for acceptance. Helpers generate the large inputs, a
 * table runs them under a time limit, and the closing checks cover the total count of values and a
 * depth bound changed on the instance.
 */
#include "integrations/quenlo/utils/JsonLimits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace
{
std::string nested(size_t depth, char open, char close)
{
    return std::string(depth, open) + std::string(depth, close);
}

// Numbers the keys so that none repeats: a count of 2 gives {"k0":0,"k1":0}.
std::string objectWithKeys(size_t count)
{
    std::string text = "{";
    for (size_t i = 0; i < count; ++i)
        text += (i == 0 ? "\"k" : ",\"k") + std::to_string(i) + "\":0";
    return text + "}";
}

std::string arrayOfEmptyObjects(size_t count)
{
    std::string text = "[";
    for (size_t i = 0; i < count; ++i)
        text += i == 0 ? "{}" : ",{}";
    return text + "]";
}
} // namespace

// The bounds hold for every shape that makes a recursive parser or JUCE's member search blow up, and let
// through every ordinary answer, whatever its strings contain.
TEST(JsonLimits, RefusesDepthWidthAndCountBeyondTheBoundsAndNothingElse)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* refusal; // empty: accepted
    };
    // Both bounds are inclusive: 512 levels and 20,000 keys pass, one more is refused. The string
    // case has an escaped quote between its brackets; a scan ending the string there would count
    // 5,000 braces as nesting.
    const Case cases[] = {
        {"depth 10", nested(10, '[', ']'), ""},
        {"depth 512", nested(512, '[', ']'), ""},
        {"depth 513", nested(513, '[', ']'), "is nested deeper than 512 levels"},
        {"depth 1,000", nested(1000, '{', '}'), "is nested deeper than 512 levels"},
        {"depth 100,000, never closed", std::string(100000, '['), "is nested deeper than 512 levels"},
        {"version answer opening 200,000 lists", "{\"version\":" + std::string(200000, '['),
         "is nested deeper than 512 levels"},
        {"brackets inside strings", "[\"" + std::string(5000, '[') + "\\\"" + std::string(5000, '{') + "\"]",
         ""},
        {"20,000 keys", objectWithKeys(20000), ""},
        {"20,001 keys", objectWithKeys(20001), "has a container of more than 20000 elements"},
        {"700,000 keys", objectWithKeys(700000), "has a container of more than 20000 elements"},
        {"8 MiB of empty objects", arrayOfEmptyObjects(2800000),
         "has a container of more than 20000 elements"},
        {"ordinary answer",
         R"({"id":"a","children_presets":[{"id":"b","name":"x, y: {z}"}],"n":[1,2.5,-3e2,true,null]})", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        const auto refusal = JsonLimits().check(c.text);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "one bounded pass";
        EXPECT_EQ(refusal.value_or(""), c.refusal);
    }

    // The count of all values bounds many moderate containers, which no single width bound catches.
    std::string manyLists = "[";
    // Each inner list adds ten values, itself and nine numbers, so 20,000 lists already make
    // 200,000. The outer list reaches its own width bound at that same point, and the total must
    // be what is reported.
    for (int i = 0; i < 30000; ++i)
        manyLists += std::string(i == 0 ? "" : ",") + "[1,2,3,4,5,6,7,8,9]";
    manyLists += "]";
    EXPECT_EQ(JsonLimits().check(manyLists).value_or(""), "holds more than 200000 values");
    JsonLimits narrow;
    narrow.mMaxDepth = 3;
    // The number inside the third list adds no level.
    EXPECT_FALSE(narrow.check("[[[1]]]").has_value());
    EXPECT_TRUE(narrow.check("[[[[1]]]]").has_value());
}
