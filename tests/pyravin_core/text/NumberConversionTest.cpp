/*
 * Checks conversion between text and numbers, mostly by comparing it with what a standard input
 * stream reads in the classic locale. Fixed edge cases and random texts go through both sides, so
 * the expected values need not be listed; a separate test states the main rules as literals.
 * Further tests cover number formatting and show that neither direction, nor the JSON reader and
 * writer, follows the decimal comma of the process locale. That last test changes the locale of
 * the whole process and puts it back when its checks are done.
 */
#include "pyravin_core/json/JSONParser.h"
#include "pyravin_core/json/JSONSerializer.h"
#include "pyravin_core/text/CharactersConversion.h"
#include "pyravin_core/text/String.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <string>

using namespace Pyravin;
namespace Conversion = Pyravin::Characters::Conversion;

namespace
{
/** The reference: formatted stream extraction in the classic locale. */
template <typename T>
std::pair<T, bool> streamRead(const std::string& text)
{
    std::istringstream stream(text);
    // A new stream takes the global C++ locale, which could change the decimal point, so the
    // classic one is set explicitly.
    stream.imbue(std::locale::classic());
    // The start value matters: for empty or blank text the stream gives up before it stores
    // anything, and this 0 is the result.
    T value = 0;
    stream >> value;
    // The flag is true only if a number was read and nothing is left: " 12.5" passes because
    // leading blanks are skipped, "12.5 " fails on the blank that remains. An overflow such as
    // 1e999 also clears it, although the value then holds the largest double.
    return {value, !stream.fail() && stream.eof()};
}

// The texts gather around places where readers tend to differ: unfinished exponents, lone signs
// and points, the limits of int and double, hex and named values, and a decimal comma.
const char* const garbageAndEdgeTexts[] = {
    "",
    " ",
    "0",
    "-0",
    "+7",
    "007",
    "12.5",
    " 12.5",
    "12.5 ",
    "12abc",
    "abc",
    "1e3",
    "1E+3",
    "1e-3",
    "1e",
    "1e+",
    "1e+x",
    "1ex",
    ".5",
    "5.",
    ".",
    "-.",
    "+",
    "-",
    "--1",
    "+-1",
    "1.2.3",
    "1e5.5",
    "1e5e5",
    "0x10",
    "inf",
    "nan",
    "-inf",
    "1e999",
    "-1e999",
    "1e-999",
    "4.9e-324",
    "2.2250738585072014e-308",
    "99999999999",
    "2147483647",
    "2147483648",
    "-2147483648",
    "-2147483649",
    "-99999999999999999999999",
    "\t\n 42",
    "4 2",
    "1,5",
    "0.1",
    "123456789012345678901234567890",
    "1.7976931348623157e308",
    "1.7976931348623159e308",
    "e5",
    "-e5",
    ".e5",
    "0e",
    "00000000000000000000001",
    "3.14159265358979323846264338327950288",
};
} // namespace

TEST(NumberConversion, MatchesClassicStreamExtraction)
{
    for (const char* text : garbageAndEdgeTexts)
    {
        // The flag comes from the double reading, since "12.5" is a whole number text for isNumber
        // while the int reading stops at the point with 12.
        const auto [expectedDouble, whole] = streamRead<double>(text);
        EXPECT_EQ(Conversion::toNumber<double>(text), expectedDouble) << '"' << text << '"';
        EXPECT_EQ(Conversion::isNumber(text), whole) << '"' << text << '"';
        EXPECT_EQ(Conversion::toNumber<int>(text), streamRead<int>(text).first) << '"' << text << '"';
    }
}

TEST(NumberConversion, RandomTextsMatchClassicStreamExtraction)
{
    std::mt19937 random(1234);
    // Digits, signs, points and exponent letters often form near-numbers; the blank and the x add
    // places where reading has to stop.
    const std::string alphabet = "0123456789+-.eE x";
    for (int i = 0; i < 20000; ++i)
    {
        std::string text;
        const int n = 1 + static_cast<int>(random() % 12);
        for (int k = 0; k < n; ++k)
            text += alphabet[random() % alphabet.size()];
        const auto [expectedDouble, whole] = streamRead<double>(text);
        ASSERT_EQ(Conversion::toNumber<double>(text.c_str()), expectedDouble) << '"' << text << '"';
        ASSERT_EQ(Conversion::isNumber(text.c_str()), whole) << '"' << text << '"';
        ASSERT_EQ(Conversion::toNumber<int>(text.c_str()), streamRead<int>(text).first) << '"' << text << '"';
    }
}

TEST(NumberConversion, EdgeCasesOfTheDialect)
{
    EXPECT_TRUE(Conversion::isNumber(" 12.5"));
    EXPECT_TRUE(Conversion::isNumber("1e3"));
    EXPECT_FALSE(Conversion::isNumber("12.5 "));
    EXPECT_FALSE(Conversion::isNumber("12abc"));
    EXPECT_FALSE(Conversion::isNumber(""));
    EXPECT_EQ(Conversion::toNumber<int>("12abc"), 12);
    EXPECT_EQ(Conversion::toNumber<int>("abc"), 0);
    // Integers beyond the range are clamped to the nearest limit and do not wrap. The lower limit
    // below is spelled -2147483647 - 1 because 2147483648 does not fit an int.
    EXPECT_EQ(Conversion::toNumber<int>("99999999999"), 2147483647);
    EXPECT_EQ(Conversion::toNumber<int>("-99999999999"), -2147483647 - 1);
    EXPECT_EQ(Conversion::toNumber<int>("0x10"), 0);
    // The second argument limits the number of characters examined, so 12345 cut to 3 gives 123,
    // and 12.5xyz cut to 4 is a complete number.
    EXPECT_EQ(Conversion::toNumber<int>("12345", 3), 123);
    EXPECT_TRUE(Conversion::isNumber("12.5xyz", 4));
    // Overflow gives the largest finite double and not infinity. The JSON reader is stricter and
    // refuses the same text.
    EXPECT_EQ(Conversion::toNumber<double>("1e999"), std::numeric_limits<double>::max());
    EXPECT_EQ(Conversion::toNumber<double>("-1e999"), -std::numeric_limits<double>::max());
}

TEST(NumberConversion, NumberToText)
{
    struct Case
    {
        String text;
        const char* expected;
    };
    // Zero is written as a bare 0 whatever its sign or the requested decimals. The value -1e-7 is
    // not zero, so it goes through %f and keeps both its sign and its decimals.
    const Case cases[] = {
        {String::valueOf(0.0, "%f"), "0"},
        {String::valueOf(-0.0, "%f"), "0"},
        {String::valueOf(0.0, "%.15f"), "0"},
        {String::valueOf(0.5, "%f"), "0.500000"},
        {String::valueOf(-1e-7, "%f"), "-0.000000"},
        {String::valueOf(2, "%i"), "2"},
        {String::valueOf(-2147483647 - 1, "%d"), "-2147483648"},
        {String::valueOf(4294967295u, "%u"), "4294967295"},
        {String::valueOf(1.0 / 3.0, "%.15f"), "0.333333333333333"},
        {String::valueOf(std::nan(""), "%f"), "nan"},
        {String::valueOf(1e20, "%f"), "100000000000000000000.000000"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.text.getCharPointer(), c.expected);
}

TEST(NumberConversion, IndependentOfTheProcessLocale)
{
    // A locale with a decimal comma: the system's, or one compiled by localedef into the build tree.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const std::string compiled = std::string(PYRAVIN_TEST_BINARY_DIR) + "/locales";
    // The locale is compiled only if its directory does not exist yet, so later runs reuse it. The
    // command succeeds in either case.
    const std::string command = "test -d '" + compiled + "/de_DE.UTF-8' || (mkdir -p '" + compiled +
                                "' && localedef -i de_DE -f UTF-8 '" + compiled +
                                "/de_DE.UTF-8') >/dev/null 2>&1";
    // LOCPATH tells glibc where to look for locales, so it has to be set before the setlocale
    // calls below.
    if (std::system(command.c_str()) == 0)
        setenv("LOCPATH", compiled.c_str(), 1);
    bool commaLocale = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_ALL, name) != nullptr)
        {
            commaLocale = true;
            break;
        }
    if (commaLocale)
    {
        char printed[32];
        // snprintf follows the C locale, so a comma here proves that the checks below run under
        // the conditions they are meant for.
        std::snprintf(printed, sizeof(printed), "%f", 0.5);
        EXPECT_STREQ(printed, "0,500000"); // the locale is really in force
    }

    EXPECT_STREQ(String::valueOf(0.5, "%f").getCharPointer(), "0.500000");
    EXPECT_EQ(Conversion::toNumber<double>("2.5"), 2.5);
    EXPECT_TRUE(Conversion::isNumber("2.5"));
    EXPECT_FALSE(Conversion::isNumber("2,5"));
    EXPECT_EQ(String("1.25").toDouble(), 1.25);

    Variant read;
    ASSERT_TRUE(JSONParser::parse(String("[ 2.5, 1e-07 ]"), read).isSuccess());
    EXPECT_EQ(read.arrayValue()[0].doubleValue(), 2.5);
    EXPECT_EQ(read.arrayValue()[1].doubleValue(), 1e-7);
    // 2.5 survives six decimals, but 1e-07 would become 0.000000 and is written in its shortest
    // exact form, with a point or exponent that ignores the locale.
    EXPECT_STREQ(JSONSerializer::serialize(read).getCharPointer(), "[ 2.500000, 1e-07 ]");

    // The locale belongs to the whole process, so later tests would inherit the comma. The old
    // name was copied into a std::string because later setlocale calls may overwrite the returned
    // buffer.
    std::setlocale(LC_ALL, previous.c_str());
    // The skip comes last, so the checks have run even where no comma locale was found.
    if (!commaLocale)
        GTEST_SKIP() << "no locale with a decimal comma: checked in the C locale only";
}
