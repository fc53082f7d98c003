/*
 * Drains tokenizers into plain vectors and compares them with the expected pieces, for a character
 * delimiter and for a text delimiter. Empty pieces between delimiters are dropped, while the
 * delimiters themselves appear as tokens on request. The end of the tokens shows as
 * hasMoreTokens() turning false and as a null token.
 */
#include "pyravin_core/text/StringTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Pyravin::String;
using Pyravin::StringTokenizer;

namespace
{
// Takes the tokenizer by value because reading tokens uses it up.
std::vector<std::string> tokens(StringTokenizer tokenizer)
{
    std::vector<std::string> result;
    while (tokenizer.hasMoreTokens())
        result.push_back(tokenizer.nextToken().toStdString());
    return result;
}

using Tokens = std::vector<std::string>;
} // namespace

TEST(StringTokenizer, SplitsAtACharacter)
{
    struct Case
    {
        const char* text;
        bool returnDelimiters;
        Tokens expected;
    };
    const Case cases[] = {
        {"a,,b", false, {"a", "b"}},
        {"a,,b", true, {"a", ",", ",", "b"}},
        {",a,b,", false, {"a", "b"}},
        {",a,b,", true, {",", "a", ",", "b", ","}},
        {"abc", false, {"abc"}},
        {",,,", false, {}},
        {"", false, {}},
        {"\xC3\xA9,\xE2\x82\xAC", false, {"\xC3\xA9", "\xE2\x82\xAC"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tokens(StringTokenizer(String(c.text), ',', c.returnDelimiters)), c.expected) << c.text;
    EXPECT_EQ(tokens(StringTokenizer(String("1.2.2"), '.', false)), (Tokens{"1", "2", "2"}));
    // A null text gives no tokens, just like an empty one.
    EXPECT_EQ(tokens(StringTokenizer(String(), '.', false)), Tokens{});
}

TEST(StringTokenizer, SplitsAtAText)
{
    struct Case
    {
        const char* text;
        const char* delimiter;
        bool returnDelimiters;
        Tokens expected;
    };
    // Each "\\\\" literal is two backslashes, so the fourth text holds the delimiter twice in a
    // row and returns it twice, with no empty token between.
    const Case cases[] = {
        {"a::b::::c", "::", false, {"a", "b", "c"}},
        {"::a::b::", "::", false, {"a", "b"}},
        {"a\\\\b", "\\\\", true, {"a", "\\\\", "b"}},
        {"\\\\\\\\x", "\\\\", true, {"\\\\", "\\\\", "x"}},
        {"plain", "--", false, {"plain"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tokens(StringTokenizer(String(c.text), String(c.delimiter), c.returnDelimiters)),
                  c.expected)
            << c.text;
}

TEST(StringTokenizer, NextTokenAfterTheEndIsNull)
{
    StringTokenizer tokenizer(String("a"), ',', false);
    EXPECT_EQ(tokenizer.nextToken().toStdString(), "a");
    EXPECT_FALSE(tokenizer.hasMoreTokens());
    // Null marks the end, which keeps it distinct from an empty text.
    EXPECT_TRUE(tokenizer.nextToken().isNull());
}
