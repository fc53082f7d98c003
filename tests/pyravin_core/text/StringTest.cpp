/*
 * Exercises the UTF-8 text class through its stored bytes, its code point counts and the identity
 * of its buffers. Many checks compare raw bytes, because a wrong encoding can still have the right
 * length. Others compare buffer pointers, which shows whether an operation handed back the
 * existing buffer or built a new one. Malformed input is covered twice: constructors replace bad
 * bytes, while raw data keeps them, so the reading methods have to cope with them. The last test
 * copies and releases one buffer on several threads at once.
 */
#include "pyravin_core/text/String.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using Pyravin::String;

namespace
{
// A null String has a null char pointer, and building a std::string from that is undefined. The
// marker text turns an unexpected null into an ordinary failed comparison.
std::string bytesOf(const String& s)
{
    return s.isNull() ? std::string("<no buffer>") : std::string(s.getCharPointer());
}
} // namespace

TEST(String, NullAndEmptyAreDistinct)
{
    const String none;
    EXPECT_TRUE(none.isNull());
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(none.isNullOrEmpty());
    EXPECT_EQ(none.getCharPointer(), nullptr);

    const String blank("");
    EXPECT_FALSE(blank.isNull());
    EXPECT_TRUE(blank.isEmpty());
    EXPECT_TRUE(blank.isNullOrEmpty());

    // Null equals nothing, not even the same null object, whereas two empty texts are equal. Code
    // that looks for null therefore has to use isNull().
    EXPECT_FALSE(none.equals(String()));
    EXPECT_FALSE(String::null.equals(String::null));
    EXPECT_TRUE(blank.equals(String::empty));
    EXPECT_TRUE(String::null.isNull());
    EXPECT_FALSE(String::empty.isNull());
}

TEST(String, LengthCountsCodePoints)
{
    // Three bytes hold two code points: 61, then C3 A9 for U+00E9. The flag of getSizeInBytes adds
    // the terminator, giving 4, and charAt at the length gives 0.
    const String s("a\xC3\xA9");
    EXPECT_EQ(s.length(), 2);
    EXPECT_EQ(s.getSizeInBytes(false), 3);
    EXPECT_EQ(s.getSizeInBytes(true), 4);
    EXPECT_EQ(s.charAt(1), 0xE9);
    EXPECT_EQ(s.charAt(2), 0);
}

TEST(String, HashCodeOfExamples)
{
    // h = 31 h + signed byte; values as Java's String.hashCode gives them for these texts.
    struct Case
    {
        const char* text;
        int32_t hash;
    };
    // Signed bytes matter for the third case: C3 and A9 are -61 and -87, so 31 * -61 - 87 = -1978,
    // where unsigned bytes would give 6214. The last case relies on the sum wrapping to 32 bits.
    const Case cases[] = {{"", 0}, {"abc", 96354}, {"\xC3\xA9", -1978}, {"hello world", 1794106052}};
    for (const auto& c : cases)
        EXPECT_EQ(String(c.text).hashCode(), c.hash) << c.text;
}

TEST(String, ConstructionNormalisesMalformedBytes)
{
    struct Case
    {
        const char* input;
        const char* stored;
        int64_t length;
    };
    // Some literals are split because a hex escape takes in every hex digit that follows: "\xC3b"
    // would be read as one oversized escape, not as C3 and the letter b.
    const Case cases[] = {
        {"abc", "abc", 3},
        {"a\xC3\xA9", "a\xC3\xA9", 2},
        {"\xF0\x9F\x8E\xB8", "\xF0\x9F\x8E\xB8", 1},
        {"a\x80", "a\xEF\xBF\xBD", 2}, // stray continuation byte
        {"a\xC3", "a\xEF\xBF\xBD", 2}, // cut short at the end
        {"a\xC3"
         "b",
         "a\xEF\xBF\xBD"
         "b",
         3}, // the byte after a bad sequence survives
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b",
         3}, // F8-FF no longer cut the text
        {"\xE2\x82"
         "A",
         "\xEF\xBF\xBD\xEF\xBF\xBD"
         "A",
         3},                                         // one replacement per bad byte
        {"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD", 2}, // overlong form
    };
    for (const auto& c : cases)
    {
        const String s(c.input);
        EXPECT_EQ(bytesOf(s), c.stored) << c.input;
        EXPECT_EQ(s.length(), c.length) << c.input;
    }
    EXPECT_EQ(bytesOf(String(std::string("x\xF8y"))), "x\xEF\xBF\xBDy");
}

TEST(String, RawDataAndNumbersAreStoredAsTheyAre)
{
    const unsigned char raw[] = {'a', 0x80, 'b', 0xC3};
    // Raw data skips the replacement of bad bytes, so the four bytes stay four bytes; a
    // normalising constructor would turn both 0x80 and the cut-short C3 into EF BF BD.
    const String s = String::parseRawData(raw, 0, 4);
    EXPECT_EQ(s.getSizeInBytes(false), 4);
    EXPECT_EQ(s.charAt(1), -128); // a stray byte reads as its sign-extended value
    EXPECT_EQ(s.length(), 4);     // the cut-short lead byte stops at the terminator
    // The last argument is an exclusive end index, not a count: 1 and 3 select bytes 1 and 2,
    // while a count of 3 would give "ell".
    EXPECT_EQ(bytesOf(String::parseRawData("hello", 1, 3)), "el");

    const unsigned char high[] = {'x', 0xFA, 'y', 'z', 'w', 'v', 'u'};
    EXPECT_EQ(String::parseRawData(high, 0, 7).charAt(1), 0);
}

TEST(String, ConstructorsFromValues)
{
    EXPECT_EQ(bytesOf(String(true, true)), "true");
    EXPECT_EQ(bytesOf(String(false, true)), "false");
    // The second argument chooses between words and digits.
    EXPECT_EQ(bytesOf(String(true, false)), "1");
    EXPECT_EQ(bytesOf(String('A')), "A");
    // The char is taken as code point 0xE9 and encoded in two bytes; it is neither stored as a
    // lone byte nor sign-extended.
    EXPECT_EQ(bytesOf(String(static_cast<char>(0xE9))), "\xC3\xA9");
    EXPECT_EQ(bytesOf(String(42)), "42");
    EXPECT_EQ(bytesOf(String(0.5)), "0.500000");
    EXPECT_EQ(bytesOf(String::parseChar(0x20AC)), "\xE2\x82\xAC");
    // 0x10FFFF is the last Unicode code point, so one more has no encoding and yields null.
    EXPECT_TRUE(String::parseChar(0x110000).isNull());
    // The explicit size 5 puts a real NUL inside the std::string; the text ends there and "cd" is
    // dropped.
    EXPECT_EQ(bytesOf(String(std::string("ab\0cd", 5))), "ab");
}

TEST(String, AssignmentSharesAndReleases)
{
    String a("shared");
    String b = a;
    EXPECT_EQ(a.getCharPointer(), b.getCharPointer());
    b = b;
    a = b;
    EXPECT_EQ(bytesOf(a), "shared");
    String c;
    c = static_cast<const char*>(nullptr);
    EXPECT_TRUE(c.isNull());
    c = "text";
    const char* own = c.getCharPointer();
    // The source is the buffer that the String already holds. Releasing it before reading the
    // argument would read freed memory, so the pointer has to come through unchanged.
    c = own;
    EXPECT_EQ(c.getCharPointer(), own);
}

TEST(String, ConcatenationAndOperatorPlus)
{
    const String a("a");
    // operator+ spells out a null operand as "<null>", while concat called on a null String just
    // gives the argument. Appending an empty text returns the same buffer.
    EXPECT_EQ(bytesOf(a + String()), "a<null>");
    EXPECT_EQ(a.concat(String::empty).getCharPointer(), a.getCharPointer());
    EXPECT_EQ(bytesOf(a + "b" + 7 + "c"), "ab7c");
    EXPECT_EQ(bytesOf(String().concat(String("x"))), "x");
    EXPECT_EQ((String("\xC3\xA9") + "\xC3\xA8").length(), 2);
}

TEST(String, SearchAndComparison)
{
    // Positions are code points: h=0, é=1, l=2, and the second "llo" starts at 8. Byte offsets
    // would give 3 and 10.
    const String text("h\xC3\xA9llo h\xC3\xA9llo");
    EXPECT_EQ(text.indexOf(String("llo")), 2);
    EXPECT_EQ(text.indexOf(String("llo"), 3), 8);
    // An empty search text counts as not found, rather than as a match at 0.
    EXPECT_EQ(text.indexOf(String("")), -1);
    EXPECT_EQ(text.indexOf(String("h"), text.length()), -1);
    EXPECT_EQ(text.indexOf(String("xyz")), -1);
    EXPECT_TRUE(text.contains(L'o'));
    EXPECT_TRUE(text.contains(static_cast<wchar_t>(0xE9), 2));
    EXPECT_FALSE(text.contains(String("q")));

    EXPECT_TRUE(text.startsWith(String("h\xC3\xA9")));
    // è and é share the lead byte C3 and differ only in the second byte, so a comparison has to
    // cover whole characters.
    EXPECT_FALSE(String("\xC3\xA8t\xC3\xA9").startsWith(String("\xC3\xA9")));
    EXPECT_TRUE(text.startsWith(String("llo"), 2));
    EXPECT_TRUE(text.endsWith(String("llo")));
    EXPECT_FALSE(String("lo").endsWith(String("hello")));
    EXPECT_TRUE(text.startsWithChar(L'h'));
    EXPECT_TRUE(text.endsWithChar(L'o'));
    EXPECT_FALSE(String("").endsWithChar(L'o'));

    EXPECT_EQ(String("abc").compareTo(String("abd")), -1);
    EXPECT_EQ(String("abd").compareTo(String("abc")), 1);
    EXPECT_EQ(String("xabc").compareTo(String("abc"), 1), 0);
    // 'a' is 97 and C3 is 195 unsigned, so "ab" sorts first; as a signed byte C3 would be -61 and
    // reverse the order. The result is -1, not the difference -98.
    EXPECT_EQ(String("ab").compareTo(String("\xC3\xA9")), -1); // unsigned byte order
    EXPECT_EQ(String("ABC").compareToIgnoreCase(String("abc")), 0);
    EXPECT_TRUE(String("\xC3\x80"
                       "B")
                    .equalsIgnoreCase(String("\xC3\xA0"
                                             "b")));
    EXPECT_FALSE(String("a").equalsIgnoreCase(String()));
}

TEST(String, DerivedTexts)
{
    const String text("a\xC3\xA9"
                      "bc");
    EXPECT_EQ(bytesOf(text.substring(1, 3)), "\xC3\xA9"
                                             "b");
    EXPECT_EQ(bytesOf(text.substring(2)), "bc");
    EXPECT_TRUE(text.substring(4).isEmpty());
    EXPECT_EQ(bytesOf(String("key=value").substringToFirstOccurrenceOf(String("="), false)), "key");
    EXPECT_EQ(bytesOf(String("key=value").substringToFirstOccurrenceOf(String("="), true)), "key=");
    const String whole("abc");
    EXPECT_EQ(whole.substringToFirstOccurrenceOf(String("x"), true).getCharPointer(), whole.getCharPointer());

    struct TrimCase
    {
        const char* text;
        const char* trimmed;
        const char* what;
    };
    // The trimmed text is removed as a whole unit, not as a set of characters: "aba" loses its
    // leading "ab" and keeps "a", whereas a set of a and b would leave nothing.
    const TrimCase trims[] = {
        {"xxaxx", "a", "x"},  {"xxx", "", "x"},       {"", "", "x"},
        {"axbx", "axb", "x"}, {"ababXab", "X", "ab"}, {"abab", "", "ab"},
        {"aba", "a", "ab"},   {"XabY", "XabY", "ab"}, {"\xC3\xA9z\xC3\xA9", "z", "\xC3\xA9"}};
    for (const auto& c : trims)
    {
        const String what(c.what);
        // A single code point goes through the character overload and anything longer through the
        // String overload, so one table covers both. é takes the first path although it has two
        // bytes.
        const String trimmed =
            what.length() == 1 ? String(c.text).trim(what.charAt(0)) : String(c.text).trim(what);
        EXPECT_EQ(bytesOf(trimmed), c.trimmed) << c.text << " / " << c.what;
    }
    // An empty text matches at both ends without shortening anything, so trimming has to stop at
    // once instead of repeating.
    EXPECT_EQ(bytesOf(String("ab").trim(String(""))), "ab");
}

TEST(String, ReplaceAll)
{
    struct Case
    {
        const char* text;
        const char* target;
        const char* replacement;
        const char* result;
    };
    // Matches are taken left to right without overlap, and the output is not searched again:
    // "aaaa" becomes "aa" rather than "a", and "aa" with a growing replacement ends at "aaaa".
    const Case cases[] = {
        {"aaaa", "aa", "a", "aa"},    {"aa", "a", "aa", "aaaa"},
        {"a-b-c", "-", "+", "a+b+c"}, {"h\xC3\xA9h\xC3\xA9", "\xC3\xA9", "e", "hehe"},
        {"abc", "abc", "", ""},       {"xyx", "x", "\xE2\x82\xAC", "\xE2\x82\xACy\xE2\x82\xAC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bytesOf(String(c.text).replaceAll(String(c.target), String(c.replacement))), c.result)
            << c.text;

    const String text("abc");
    EXPECT_EQ(text.replaceAll(String("x"), String("y")).getCharPointer(), text.getCharPointer());
    EXPECT_EQ(text.replaceAll(String("b"), String("b")).getCharPointer(), text.getCharPointer());
}

TEST(String, ToLowerCase)
{
    // U+0130, bytes C4 B0, lowers to a plain i, so five bytes become four. The result cannot be
    // assumed to have the size of the source.
    EXPECT_EQ(bytesOf(String("\xC3\x80"
                             "B\xC4\xB0")
                          .toLowerCase()),
              "\xC3\xA0"
              "bi");
    EXPECT_EQ(bytesOf(String("MiXeD 123").toLowerCase()), "mixed 123");
}

TEST(String, Conversions)
{
    EXPECT_EQ(String("  42abc").toInteger(), 42);
    EXPECT_EQ(String("abc").toInteger(), 0);
    // A number too large for the integer is clamped to the largest value instead of wrapping.
    EXPECT_EQ(String("99999999999").toInteger(), 2147483647);
    EXPECT_DOUBLE_EQ(String("2.5e1").toDouble(), 25.0);
    EXPECT_EQ(String("x\xC3\xA9").toStdString(), "x\xC3\xA9");
    EXPECT_EQ(String().toStdString(), "");
    EXPECT_EQ(String::valueOf(static_cast<unsigned>(4000000000u), "%u").toStdString(), "4000000000");
    EXPECT_EQ(String::valueOf(0.25f, "%f").toStdString(), "0.250000");
}

TEST(StringThreadSafety, CopiesReleasedOnManyThreads)
{
    const String shared("shared text");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&shared]
            {
                for (int i = 0; i < 20000; ++i)
                {
                    // Each round takes and drops several holds on the one buffer. If that
                    // bookkeeping were not atomic, a lost update could free the text while other
                    // threads still use it.
                    String copy = shared;
                    String other(copy);
                    other = copy;
                }
            });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(bytesOf(shared), "shared text");
}
