#include "pyravin_core/crypto/AES128Encryptor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Pyravin;

namespace
{
std::vector<unsigned char> fromHex(const std::string& hex)
{
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string toHex(const unsigned char* bytes, std::size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < n; ++i)
    {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    return hex;
}

struct BlockCase
{
    const char* source;
    const char* key;
    const char* plain;
    const char* cipher;
};

const BlockCase blockVectors[] = {
    {"FIPS-197 C.1", "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
     "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"FIPS-197 B", "2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
     "3925841d02dc09fbdc118597196a0b32"},
    {"SP 800-38A F.1.1 block 1", "2b7e151628aed2a6abf7158809cf4f3c", "6bc1bee22e409f96e93d7e117393172a",
     "3ad77bb40d7a3660a89ecaf32466ef97"},
    {"SP 800-38A F.1.1 block 4", "2b7e151628aed2a6abf7158809cf4f3c", "f69f2445df4f9b17ad2b417be66c3710",
     "7b0c785e27e8ad3f8223207104725dd4"},
};
} // namespace

TEST(AES128Encryptor, KeyExpansionMatchesFips197AppendixA1)
{
    const auto key = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
    unsigned char expanded[AES128Encryptor::expandedKeySize];
    AES128Encryptor::keyExpansion(key.data(), expanded);
    EXPECT_EQ(toHex(expanded, 16), "2b7e151628aed2a6abf7158809cf4f3c");
    EXPECT_EQ(toHex(expanded + 16, 4), "a0fafe17");                           // w4
    EXPECT_EQ(toHex(expanded + 160, 16), "d014f9a8c9ee2589e13f0cc8b6630ca6"); // w40 to w43
}

TEST(AES128Encryptor, BlockCipherMatchesPublishedVectors)
{
    for (const BlockCase& c : blockVectors)
    {
        const auto key = fromHex(c.key);
        const auto plain = fromHex(c.plain);
        unsigned char expanded[AES128Encryptor::expandedKeySize];
        AES128Encryptor::keyExpansion(key.data(), expanded);
        unsigned char out[16];
        AES128Encryptor::Encryptor::encrypt(plain.data(), expanded, out);
        EXPECT_EQ(toHex(out, 16), c.cipher) << c.source;
        unsigned char back[16];
        AES128Encryptor::Decryptor::decrypt(out, expanded, back);
        EXPECT_EQ(toHex(back, 16), c.plain) << c.source;
    }
}
