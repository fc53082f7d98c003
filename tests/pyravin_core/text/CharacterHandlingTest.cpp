#include "pyravin_core/text/CharCaseMapper.h"
#include "pyravin_core/text/Encoding.h"
#include "pyravin_core/text/EncodingConverter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Pyravin;

namespace
{
using Utf8 = Encoding<EncodingType::UTF8>;

std::vector<wchar_t> decode(const char* bytes)
{
    auto codePoints = EncodingConverter<EncodingType::UTF32>::convert(bytes);
    std::vector<wchar_t> result;
    for (const wchar_t* c = codePoints.get(); *c != 0; ++c)
        result.push_back(*c);
    return result;
}

std::string encode(std::vector<wchar_t> codePoints)
{
    codePoints.push_back(0);
    return EncodingConverter<EncodingType::UTF8>::convert(codePoints.data()).get();
}
} // namespace

TEST(CharacterHandling, TrailingByteTable)
{
    struct Case
    {
        int first, last, trailing;
    };
    const Case cases[] = {{0x00, 0xBF, 0}, {0xC0, 0xDF, 1}, {0xE0, 0xEF, 2},
                          {0xF0, 0xF7, 3}, {0xF8, 0xFB, 4}, {0xFC, 0xFF, 5}};
    for (const auto& c : cases)
        for (int b = c.first; b <= c.last; ++b)
            EXPECT_EQ(Utf8::getNumTrailingBytes(static_cast<unsigned char>(b)), c.trailing) << b;
}

TEST(CharacterHandling, DecoderReplacesEachBadByte)
{
    constexpr wchar_t bad = 0xFFFD;
    struct Case
    {
        const char* bytes;
        std::vector<wchar_t> codePoints;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"a\xC3\xA9", {'a', 0xE9}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xF0\x9F\x8E\xB8", {0x1F3B8}},
        {"\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"\xED\xA0\x80", {0xD800}}, // surrogate values pass as the encoder writes them
        {"a\x80", {'a', bad}},
        {"a\xBF"
         "b",
         {'a', bad, 'b'}},
        {"a\xC3", {'a', bad}},
        {"a\xC3"
         "b",
         {'a', bad, 'b'}},
        {"\xE2\x82", {bad, bad}},
        {"\xE2\x82"
         "A",
         {bad, bad, 'A'}},
        {"\xF0\x9F\x8E"
         "x",
         {bad, bad, bad, 'x'}},
        {"a\xFF"
         "b",
         {'a', bad, 'b'}},
        {"\xF8\x88\x80\x80\x80", {bad, bad, bad, bad, bad}},
        {"\xFC\x84\x80\x80\x80\x80"
         "z",
         {bad, bad, bad, bad, bad, bad, 'z'}},
        {"\xC0\xAF", {bad, bad}},                   // overlong "/"
        {"\xE0\x80\xAF", {bad, bad, bad}},          // overlong
        {"\xF4\x90\x80\x80", {bad, bad, bad, bad}}, // above U+10FFFF
        {"\xF5\x80\x80\x80", {bad, bad, bad, bad}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode(c.bytes), c.codePoints) << c.bytes;
}

TEST(CharacterHandling, EncoderWritesOneToFourBytes)
{
    EXPECT_EQ(encode({'a', 0x80}), "a\xC2\x80");
    EXPECT_EQ(encode({0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF}),
              "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF");
    EXPECT_EQ(encode({'a', 0x110000, 'b'}), "ab");
    EXPECT_EQ(encode({0xDC00}), "\xED\xB0\x80");

    const auto single = EncodingConverter<EncodingType::UTF8>::convertSingleChar(0xE9, true);
    EXPECT_STREQ(single.get(), "\xC3\xA9");
    EXPECT_EQ(EncodingConverter<EncodingType::UTF8>::convertSingleChar(0x110000, true), nullptr);
}

TEST(CharacterHandling, IsValid)
{
    struct Case
    {
        std::string bytes;
        bool nulMustBeLast;
        bool valid;
    };
    const Case cases[] = {
        {"\x80", false, true},
        {"\xC3\xA9", true, true},
        {"\xFC\x80\x80\x80\x80\x80", false, false},
        {"\xC3"
         "A",
         false, false},
        {"\xE2\x82", false, false},
        {std::string("a\0b\0", 4), true, false},
        {std::string("a\0b\0", 4), false, true},
        {std::string("ab\0", 3), true, true},
        {"{\"a\" : 1}", true, true},
        {"\xF0\x9F\x8E\xB8", true, true},
        {"\xF0\x9F\x8E", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8::isValid(c.bytes.data(), static_cast<int>(c.bytes.size()), c.nulMustBeLast), c.valid)
            << c.bytes;
}

TEST(CharacterHandling, LowerCaseTableEndPoints)
{
    // Every row of the table: its first and last mapped code point, the offset, and one code point just
    // outside.
    struct Row
    {
        wchar_t first, last;
        int step, offset;
    };
    const Row rows[] = {
        {0x0041, 0x005A, 1, 32}, {0x00C0, 0x00D6, 1, 32},  {0x00D8, 0x00DE, 1, 32}, {0x0100, 0x012E, 2, 1},
        {0x0132, 0x0136, 2, 1},  {0x0139, 0x0147, 2, 1},   {0x014A, 0x0176, 2, 1},  {0x0179, 0x017D, 2, 1},
        {0x0182, 0x0184, 2, 1},  {0x018E, 0x018F, 1, 202}, {0x01A0, 0x01A4, 2, 1},  {0x01B1, 0x01B2, 1, 217},
        {0x01B3, 0x01B5, 2, 1},  {0x01B8, 0x01B8, 1, 1},   {0x01BC, 0x01BC, 1, 1},  {0x01CB, 0x01DB, 2, 1},
        {0x01DE, 0x01EE, 2, 1},  {0x01F4, 0x01F4, 1, 1},   {0x01FA, 0x01FA, 1, 1},  {0x01FC, 0x0216, 2, 1},
        {0x0388, 0x038A, 1, 37}, {0x038E, 0x038F, 1, 63},  {0x0391, 0x03A1, 1, 32}, {0x03A3, 0x03AB, 1, 32},
        {0x03E2, 0x03EE, 2, 1},  {0x0401, 0x040C, 1, 80},  {0x040E, 0x040F, 1, 80}, {0x0410, 0x042F, 1, 32},
        {0x0460, 0x0480, 2, 1},  {0x0490, 0x04BE, 2, 1},   {0x04C1, 0x04C3, 2, 1},  {0x04C7, 0x04C7, 1, 1},
        {0x04CB, 0x04CB, 1, 1},  {0x04D0, 0x04EA, 2, 1},   {0x04EE, 0x04F4, 2, 1},  {0x0531, 0x0556, 1, 48},
        {0x10A0, 0x10C5, 1, 48}, {0x1E00, 0x1E94, 2, 1},   {0x1EA0, 0x1EF8, 2, 1},  {0x1F08, 0x1F0F, 1, -8},
        {0x1F18, 0x1F1D, 1, -8}, {0x1F28, 0x1F2F, 1, -8},  {0x1F38, 0x1F3F, 1, -8}, {0x1F48, 0x1F4D, 1, -8},
        {0x1F59, 0x1F5F, 2, -8}, {0x1F68, 0x1F6F, 1, -8},  {0x1F88, 0x1F8F, 1, -8}, {0x1F98, 0x1F9F, 1, -8},
        {0x1FA8, 0x1FAF, 1, -8}, {0x1FB8, 0x1FB9, 1, -8},  {0x1FD8, 0x1FD9, 1, -8}, {0x1FE8, 0x1FE9, 1, -8},
        {0x24B6, 0x24CF, 1, 26}, {0xFF21, 0xFF3A, 1, 32},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(CharCaseMapper::toLowerCase(row.first), row.first + row.offset)
            << std::hex << int(row.first);
        EXPECT_EQ(CharCaseMapper::toLowerCase(row.last), row.last + row.offset) << std::hex << int(row.last);
        if (row.step == 2 && row.last > row.first)
        {
            const wchar_t between = row.first + 1; // every second code point: the ones between are unchanged
            EXPECT_EQ(CharCaseMapper::toLowerCase(between), between) << std::hex << int(between);
        }
    }

    struct Single
    {
        wchar_t from, to;
    };
    const Single singles[] = {{0x0130, 0x0069}, {0x01C5, 0x01C6}, {0x1F59, 0x1F51}, {0x1F5A, 0x1F5A},
                              {0xFF21, 0xFF41}, {0x0178, 0x00FF}, {0x04F8, 0x04F9}, {0x0040, 0x0040},
                              {0x005B, 0x005B}, {0x00D7, 0x00D7}, {0x00DF, 0x00DF}, {0xFF3B, 0xFF3B}};
    for (const auto& s : singles)
        EXPECT_EQ(CharCaseMapper::toLowerCase(s.from), s.to) << std::hex << int(s.from);

    int mapped = 0;
    for (wchar_t c = 1; c < 0x110000; ++c)
        mapped += CharCaseMapper::toLowerCase(c) != c ? 1 : 0;
    EXPECT_EQ(mapped, 669);
}
