/*
 * Holds the two decoders of Base64Encoder to one table of valid texts, then to malformed texts,
 * where they part ways. decode throws for a length that is not a multiple of four but still yields
 * bytes for foreign characters, while tryDecode returns false and leaves its output empty.
 */
#include "pyravin_core/crypto/Base64Encoder.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Pyravin;

namespace
{
// The decoded side is a std::string because a result may contain zero bytes; such an entry states
// its length, as a plain literal would end at the first zero.
struct Case
{
    const char* encoded;
    std::string decoded;
};

// RFC 4648 section 10, then the examples of the classic "Man" text.
const Case standardVectors[] = {
    {"", ""},
    {"Zg==", "f"},
    {"Zm8=", "fo"},
    {"Zm9v", "foo"},
    {"Zm9vYg==", "foob"},
    {"Zm9vYmE=", "fooba"},
    {"Zm9vYmFy", "foobar"},
    {"TWFu", "Man"},
    {"TWE=", "Ma"},
    {"TQ==", "M"},
    {"AP8A/w==", std::string("\x00\xff\x00\xff", 4)},
    {"+/+/", "\xfb\xff\xbf"},
};
} // namespace

TEST(Base64Encoder, DecodesRfc4648Vectors)
{
    for (const Case& c : standardVectors)
    {
        EXPECT_EQ(Base64Encoder::decode(c.encoded), c.decoded) << c.encoded;
        // Preset so that the empty first vector proves the output is replaced, not just left
        // alone.
        std::string checked = "leftover";
        EXPECT_TRUE(Base64Encoder::tryDecode(c.encoded, checked)) << c.encoded;
        EXPECT_EQ(checked, c.decoded) << c.encoded;
    }
}

TEST(Base64Encoder, LengthNotAMultipleOfFourThrows)
{
    for (const char* text : {"Zm9", "Z", "Zm9vY"})
    {
        try
        {
            Base64Encoder::decode(text);
            ADD_FAILURE() << text << " decoded without error";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), "Base64::decode input data size is not a multiple of 4");
        }
    }
}

TEST(Base64Encoder, LenientDecodeDoesNotRejectForeignCharacters)
{
    // "=" counts as 0 anywhere; other foreign characters count as 64 and carry into the next field.
    EXPECT_EQ(Base64Encoder::decode("TQ=A"), std::string("M\x00\x00", 3));
    // In last place the 64 sets bit 6 of the third byte, giving 0x40; in first place it lands just
    // above the first byte and is lost.
    EXPECT_EQ(Base64Encoder::decode("AAA*"), std::string("\x00\x00\x40", 3));
    EXPECT_EQ(Base64Encoder::decode("*AAA"), std::string("\x00\x00\x00", 3));
}

TEST(Base64Encoder, CheckedDecodeRefusesMalformedText)
{
    // Only the first two fail by length. The rest have four or eight characters and fail by
    // content, such as padding before the end, a byte beyond ASCII, or the URL alphabet's "-" and
    // "_".
    for (const char* text : {"Zm9", "Zm9vY", "Zm 9", "TQ=A", "T===", "====", "Zg==Zg==", "Zm9\xc3", "Zm-_"})
    {
        std::string output = "leftover";
        EXPECT_FALSE(Base64Encoder::tryDecode(text, output)) << text;
        EXPECT_TRUE(output.empty()) << text;
    }
}
