/*
 * Checks the JSON writer and reader against literal texts, against expected error messages and
 * against each other. Small helpers build Variant trees from braces and carry text between
 * std::string and the library's String; rereading a text means parsing it and writing the result
 * again, so one table can hold both normalised JSON and errors. Fixed tables pin down the dialect,
 * then round trips and damaged input widen the coverage. The random generators have fixed seeds,
 * so a failing text turns up again on the next run. A change to how the writer treats escapes,
 * zeros or doubles also touches what the round trips expect of the reader.
 */
#include "pyravin_core/json/JSONParser.h"
#include "pyravin_core/json/JSONSerializer.h"
#include "pyravin_core/json/JSONUtils.h"
#include "pyravin_core/variant/NamedVariantSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using Pyravin::Array;
using Pyravin::JSONParser;
using Pyravin::JSONSerializer;
using Pyravin::JSONUtils;
using Pyravin::NamedVariantSet;
using Pyravin::Result;
using Pyravin::String;
using Pyravin::Variant;

namespace
{
// Members are set in list order, and the expected texts rely on that order being written back.
Variant object(std::initializer_list<std::pair<const char*, Variant>> members)
{
    NamedVariantSet set;
    for (const auto& [name, value] : members)
        set.set(String(name), value);
    return Variant(set);
}

Variant array(std::initializer_list<Variant> elements)
{
    Array<Variant> values;
    for (const auto& element : elements)
        values.insertLast(element);
    Variant result(Variant::Type::Array);
    result = values;
    return result;
}

std::string write(const Variant& value)
{
    return JSONSerializer::serialize(value).toStdString();
}

Result read(const std::string& text, Variant& output)
{
    // The byte count comes from the std::string and not from a terminator, because the random
    // damage further down can put zero bytes inside the text.
    return JSONParser::parse(String::parseRawData(text.data(), 0, int64_t(text.size())), output);
}

/** The parsed value written again, or "error: " and the message. */
std::string reread(const std::string& text)
{
    Variant value;
    const Result result = read(text, value);
    // A failed read can leave part of the text in value, so the message is returned in its place.
    if (result.failed())
        return "error: " + result.getMessage().toStdString();
    return write(value);
}
} // namespace

TEST(JSONSerializer, ExactOutput)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct Case
    {
        Variant value;
        const char* text;
    } cases[] = {
        {object({{"a", 1}}), "{ \"a\" : 1 }"},
        {Variant(Variant::Type::Object), "{  }"},
        {Variant(Variant::Type::Array), "[  ]"},
        {object({{"a", array({1, 2.5, "x", true, false})}, {"b", object({{"c", Variant()}})}}),
         "{ \"a\" : [ 1, 2.500000, \"x\", true, false ], \"b\" : { \"c\" : null } }"},
        {array({2.0, 0.0, -0.0, 0.1, -1234.5, 1e6}),
         "[ 2.000000, 0, 0, 0.100000, -1234.500000, 1000000.000000 ]"},
        {array({-2147483647 - 1, 2147483647}), "[ -2147483648, 2147483647 ]"},
        // Six decimals would lose these: the shortest exact text is written instead.
        {array({1e-7, -1e-7, 1.0 / 3.0, 0.1234567}), "[ 1e-07, -1e-07, 0.3333333333333333, 0.1234567 ]"},
        // Non-finite doubles are not JSON: they are written as null.
        {array({nan, inf, -inf}), "[ null, null, null ]"},
        {array({Variant(Variant::Type::String), Variant()}), "[ null, null ]"},
        {array(
             {"a\nb", "c\rd", "t\tb\bf\f", "q\"q", "back\\slash", "\\n and \\r", "\x01\x1f\x7f", "\xC3\xA9"}),
         "[ \"a\\nb\", \"c\\rd\", \"t\\tb\\bf\\f\", \"q\\\"q\", \"back\\\\slash\", \"\\u005cn and "
         "\\u005cr\", "
         "\"\\u0001\\u001f\x7f\", \"\xC3\xA9\" ]"},
        {object({{"na\"me", 1}, {"line\nfeed", 2}}), "{ \"na\\\"me\" : 1, \"line\\nfeed\" : 2 }"},
        {object({{"", 1}, {"kept", 2}}), "{ \"kept\" : 2 }"},
        // A surrogate code point on its own is escaped: its bytes are not UTF-8.
        {array({"\xED\xA0\xBCx\xED", "\xED\x95\x9C"}), "[ \"\\ud83cx\xEF\xBF\xBD\", \"\xED\x95\x9C\" ]"},
    };
    // The left side is a std::string, so the characters are compared and not the pointers.
    for (const auto& c : cases)
        EXPECT_EQ(write(c.value), c.text);
}

TEST(JSONParser, ReadsTheDialect)
{
    // Blank input succeeds with a null Variant, and reading stops once the root container closes.
    // After a member name, whatever stands before the next colon is skipped: in { "a" 1, "b" : 2 }
    // the 1, the comma and "b" are dropped and a gets 2, while { "a" 1 } has no further colon and
    // fails. The number 9007199254740993 is 2^53 + 1, which a double cannot hold, so it comes back
    // as 9007199254740992.
    const struct Case
    {
        std::string text;
        std::string result; // the value written again, or "error: " and the message
    } cases[] = {
        {"", "null"},
        {" \t\r\n", "null"},
        {"  { \"a\" : 1 }", "{ \"a\" : 1 }"},
        {"{\"a\":1,\"b\":[true,false,null,\"s\",-2.5e1]}",
         "{ \"a\" : 1, \"b\" : [ true, false, null, \"s\", -25.000000 ] }"},
        {"{ \"a\" : 1 } trailing text is not examined", "{ \"a\" : 1 }"},
        {"{ \"a\" 1, \"b\" : 2 }", "{ \"a\" : 2 }"},
        {"{ \"a\" : 1, \"b\" : 2, \"a\" : 3 }", "{ \"a\" : 3, \"b\" : 2 }"},
        {"{ \"a\" : 1, }", "{ \"a\" : 1 }"},
        {"[ 1, 2, ]", "[ 1, 2 ]"},
        {"[ +7, 007, 1.5e3, -0 ]", "[ 7, 7, 1500.000000, 0 ]"},
        {"[ 2.000000, 0 ]", "[ 2.000000, 0 ]"},
        // Integers beyond 32 bits are kept as doubles, not clamped.
        {"[ 2147483648, -2147483649, 9007199254740993 ]",
         "[ 2147483648.000000, -2147483649.000000, 9007199254740992.000000 ]"},
        {"42", "error: Not a valid JSON root."},
        {"\"s\"", "error: Not a valid JSON root."},
        {"{ \"\" : 1 }", "error: Expected object member declaration."},
        {"{ \"a\" 1 }", "error: Expected ':' char."},
        {"{ \"a", "error: Expected terminating \" char."},
        {"{ a : 1 }", "error: Expected object member declaration."},
        {"{ \"a\" : 1 \"b\" : 2 }", "error: Expected object member declaration."},
        {"{ \"a\" : 1", "error: Expected object member declaration."},
        {"{", "error: Unexpected end-of-input in object declaration"},
        {"[", "error: Unexpected end-of-input in object declaration."},
        {"[ 1", "error: Expected end of array character ']'."},
        {"[ t ]", "error: Expected end of array character ']'."},
        {"[ nul ]", "error: Expected end of array character ']'."},
        {"[ x ]", "error: Unexpected value."},
        {"[ 1x ]", "error: Number format not valid: 1x"},
        {"[ 1e999 ]", "error: Number format not valid: 1e999"},
        {"[ - ]", "error: Number format not valid: -"},
        {"[ \"abc ]", "error: Expected end of string character '\"'."},
        {"[ \"a\\x\" ]", "error: Invalid character escaping sequence."},
        {"[ \"a\\", "error: Invalid character escaping sequence."},
        {"[ \"\\u12", "error: Invalid unicode escaping sequence."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reread(c.text), c.result) << c.text;
}

TEST(JSONParser, RepeatedNamesInLargeObjects)
{
    std::string text = "{";
    for (int i = 0; i < 100; ++i)
        text += "\"m" + std::to_string(i) + "\" : " + std::to_string(i) + ", ";
    // The loop leaves a trailing comma, so the repeats follow directly. The text now declares 103
    // members under 100 names.
    text += "\"m50\" : -1, \"m3\" : -2, \"m50\" : -3 }";
    Variant value;
    ASSERT_TRUE(read(text, value).isSuccess());
    const NamedVariantSet& members = value.objectValue();
    ASSERT_EQ(members.size(), 100);
    for (int i = 0; i < 100; ++i)
    {
        // A repeated name replaces the value but keeps the place of its first occurrence, and the
        // last value wins: m50 stays at index 50 and goes from 50 to -1 to -3.
        EXPECT_EQ(members.getNameAt(i).toStdString(), "m" + std::to_string(i));
        EXPECT_EQ(members.getVariantAt(i).intValue(), i == 50 ? -3 : i == 3 ? -2 : i);
    }
}

TEST(JSONParser, FailedReadsKeepWhatEnclosingContainersRead)
{
    Variant value;
    // The inner array fails at x, so b is never added, and the 1 already read into that array is
    // lost with it. The member a was complete before the failure and stays, which is why callers
    // must look at the Result and not at the output.
    EXPECT_TRUE(read("{ \"a\" : 1, \"b\" : [ 1, x ] }", value).failed());
    EXPECT_TRUE(value.isObject());
    EXPECT_EQ(write(value), "{ \"a\" : 1 }");

    // A text whose root is neither object nor array fails before the output is written, so the old
    // value survives.
    Variant untouched(5);
    EXPECT_TRUE(read("5", untouched).failed());
    EXPECT_EQ(untouched.intValue(), 5);
}

TEST(JSONParser, Escapes)
{
    const struct Case
    {
        const char* escaped; // string content as it stands between the quotes
        const char* text;
    } cases[] = {
        {"\\u00e9", "\xC3\xA9"},
        {"a\\u0000b", "ab"},
        {"\\uZZZZ", "\\uZZZZ"},
        {"\\ud83c\\udfb8", "\xF0\x9F\x8E\xB8"},
        {"\\ud83c", "\xED\xA0\xBC"},
        {"\\udfb8x", "\xED\xBE\xB8x"},
        {"\\n\\r\\t\\b\\f\\/\\\"\\\\", "\n\r\t\b\f/\"\\"},
        {"\\u005cn", "\\n"},
        // The older writer's line feed and carriage return.
        {"a\\\\nb\\\\r", "a\nb\r"},
        {"\\\\\\\\n", "\\\n"},
        {"\\\\u00e9", "\\u00e9"},
    };
    for (const auto& c : cases)
    {
        Variant value;
        ASSERT_TRUE(read(std::string("[\"") + c.escaped + "\"]", value).isSuccess()) << c.escaped;
        EXPECT_EQ(value.arrayValue()[0].stringValue().toStdString(), c.text) << c.escaped;
        EXPECT_EQ(JSONUtils::unescape(String(c.escaped)).toStdString(), c.text) << c.escaped;
    }
    EXPECT_EQ(JSONUtils::parseCodepoint(0x110000).toStdString(), "?");
    EXPECT_EQ(JSONUtils::parseCodepoint(0xE9).toStdString(), "\xC3\xA9");
    EXPECT_EQ(JSONUtils::parseCodepoint(0).toStdString(), "");
}

TEST(JSONParser, NamesMayBeEscaped)
{
    Variant value;
    // Three backslashes stand before the n in the JSON text: the first two make one backslash, and
    // the third makes the n a line feed.
    ASSERT_TRUE(read("{ \"q\\\"\\\\\\n\\u00e9\" : 1 }", value).isSuccess());
    EXPECT_EQ(value.objectValue().getNameAt(0).toStdString(), "q\"\\\n\xC3\xA9");
}

TEST(JSONRoundTrip, StringsComeBackUnchanged)
{
    std::mt19937 random(7);
    // The characters are chosen to form escapes by accident, such as a backslash followed by n, r
    // or u. The array has no terminating zero, so sizeof is exactly the number of characters and a
    // zero byte is never drawn; that also lets c_str() carry the whole text as a name.
    const char alphabet[] = {'a',  'n',  'r',    'u', '0', '\\', '"', '\n',
                             '\r', '\t', '\x01', '/', ' ', ':',  ',', '{'};
    for (int i = 0; i < 2000; ++i)
    {
        std::string text;
        const int length = int(random() % 12);
        for (int k = 0; k < length; ++k)
            text.push_back(alphabet[random() % sizeof(alphabet)]);
        // The text serves as both name and value, which tests the escaping of each. An empty text
        // needs the stand-by name x, since the writer leaves out members with empty names.
        const Variant written = object({{text.empty() ? "x" : text.c_str(), String(text)}});
        Variant back;
        const std::string json = write(written);
        ASSERT_TRUE(read(json, back).isSuccess()) << json;
        EXPECT_TRUE(back == written) << json;
    }
}

TEST(JSONRoundTrip, DoublesComeBackExactly)
{
    // A zero double is written as 0 and comes back as the integer 0; 2.0 keeps its kind.
    Variant zeroAndTwo;
    ASSERT_TRUE(read(write(array({0.0, 2.0})), zeroAndTwo).isSuccess());
    EXPECT_TRUE(zeroAndTwo.arrayValue()[0].isInteger());
    EXPECT_TRUE(zeroAndTwo.arrayValue()[1].isDouble());

    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> exponent(-30.0, 30.0);
    for (int i = 0; i < 20000; ++i)
    {
        // Even rounds scale a 53-bit fraction from 0 up to but not including 1 by a power of ten
        // between -30 and 30. Odd rounds take 64 random bits as a double, which also reaches
        // negative, subnormal and very large values.
        double value;
        if (i % 2 == 0)
            value = std::ldexp(double(random() >> 11), -53) * std::pow(10.0, exponent(random));
        else
        {
            const uint64_t bits = random();
            std::memcpy(&value, &bits, sizeof(value));
            // Infinities and NaN are written as null and could not come back.
            if (!std::isfinite(value))
                continue;
        }
        // Zero is written as 0 and returns as an integer, which would fail the isDouble check
        // below.
        if (value == 0.0)
            continue;
        Variant back;
        const std::string json = write(array({value}));
        ASSERT_TRUE(read(json, back).isSuccess()) << json;
        const Variant& element = back.arrayValue()[0];
        ASSERT_TRUE(element.isDouble()) << json;
        // Equality is exact on purpose: the writer must leave six decimals for a longer text
        // whenever they would change the value.
        EXPECT_EQ(element.doubleValue(), value) << json;
    }
}

TEST(JSONParser, MalformedInputGivesAnError)
{
    const std::string valid =
        "{ \"name\" : \"Cl\\u00e9an \\\"1\\\"\", \"values\" : [ 1, -2.500000, true, null, "
        "{ \"x\" : [  ] } ], \"e\" : {  } }";
    Variant value;
    ASSERT_TRUE(read(valid, value).isSuccess());
    // The root object closes with the very last character, so every shorter piece is incomplete
    // and must fail. The loop starts at 1 because an empty text is read successfully as null.
    for (size_t n = 1; n < valid.size(); ++n)
        EXPECT_TRUE(read(valid.substr(0, n), value).failed()) << valid.substr(0, n);

    // Nesting beyond the bound fails instead of exhausting the stack; up to it, it reads.
    const int depth = JSONParser::maxDepth;
    EXPECT_TRUE(read(std::string(depth, '[') + std::string(depth, ']'), value).isSuccess());
    Result deep = read(std::string(depth + 1, '[') + std::string(depth + 1, ']'), value);
    EXPECT_EQ(deep.getMessage().toStdString(), "Maximum nesting depth exceeded.");
    EXPECT_TRUE(read(std::string(1000000, '['), value).failed());
    // Objects nest through their members, so the bound has to hold for them as well as for arrays.
    std::string nestedObjects;
    for (int i = 0; i < 100000; ++i)
        nestedObjects += "{\"a\":";
    EXPECT_TRUE(read(nestedObjects, value).failed());

    // Huge numbers: a long integer becomes a double; an overflowing exponent is refused.
    ASSERT_TRUE(read("[" + std::string(300, '9') + "]", value).isSuccess());
    EXPECT_TRUE(value.arrayValue()[0].isDouble());
    EXPECT_TRUE(read("[" + std::string(400, '9') + "e400]", value).failed());
    // The 300 nines above stay below the largest double, about 1.8e308, but a 1 followed by 100000
    // zeros does not, so a plain integer can be refused as well.
    EXPECT_TRUE(read("[1" + std::string(100000, '0') + "]", value).failed());

    // Invalid UTF-8 inside strings and names: each bad byte becomes U+FFFD, nothing is cut or swallowed.
    ASSERT_TRUE(read("{ \"\xFF\" : \"a\xF8z\xC3\" }", value).isSuccess());
    EXPECT_EQ(value.objectValue().getNameAt(0).toStdString(), "\xEF\xBF\xBD");
    // The z after the bad byte F8 survives. C3 announces a second byte, but the closing quote that
    // follows must still end the string.
    EXPECT_EQ(value.objectValue().getVariantAt(0).stringValue().toStdString(), "a\xEF\xBF\xBDz\xEF\xBF\xBD");
    for (const char* text : {"[\"\xF0", "[\"\xF0\"", "[\xF0", "{\"\xF4\x90\":", "[\"\\u\xE2\x82\xAC\"]"})
        read(text, value); // must simply return

    // Random damage to a valid text: whatever comes out, the reader returns.
    std::mt19937 random(3);
    for (int i = 0; i < 20000; ++i)
    {
        std::string damaged = valid;
        for (int k = 0, n = 1 + int(random() % 4); k < n; ++k)
        {
            // The text is never empty here, because the refill at the end of each pass keeps this
            // modulus above zero.
            const size_t at = random() % damaged.size();
            switch (random() % 3)
            {
            case 0:
                damaged[at] = char(random() % 256);
                break;
            case 1:
                damaged.erase(at, 1 + random() % 3);
                break;
            default:
                // The literal has ten characters and its terminating zero, so index 10 inserts a
                // zero byte.
                damaged.insert(at, 1, "{}[]\",:\\u0"[random() % 11]);
            }
            if (damaged.empty())
                damaged = "[";
        }
        // The Result is ignored because damage can leave a valid text, for example when only a
        // letter in a name changes.
        read(damaged, value);
    }
}
