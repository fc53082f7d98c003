/*
 * Checks AES128Encryptor from the inside out: key expansion first, then single blocks against
 * published vectors, then the ECB and CBC modes with their padding, and last how unusual keys and
 * malformed input are treated. Bytes are written as hex strings, turned into data by fromHex() and
 * fill() and back by toHex() and hexOf(), so a failed comparison shows readable values. The modes
 * work on HeapBlock buffers, and their output block is resized by the call.
 */
#include "pyravin_core/crypto/AES128Encryptor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Pyravin;

namespace
{
// Takes two digits per byte, so "2b" gives 43. A last digit without a partner is ignored, and
// std::stoi throws when a pair does not start with a hex digit.
std::vector<unsigned char> fromHex(const std::string& hex)
{
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Writes the high half of each byte first: 43 gives 2 and 11, hence "2b". The letters are
// lowercase, as the expected strings must be too.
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

// One block vector, with key, plain and cipher each 16 bytes in hex. source is printed when a
// comparison fails.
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
    // Words are 4 bytes long, so w4 starts at byte 16, right behind the unchanged key. The last of
    // the 11 round keys starts at byte 160 and ends the 176 bytes.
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
        // Decryption takes the same expanded key as encryption. No separate schedule has to be
        // prepared.
        AES128Encryptor::Decryptor::decrypt(out, expanded, back);
        EXPECT_EQ(toHex(back, 16), c.plain) << c.source;
    }
}

namespace
{
// Resizes the block to exactly the given bytes, so whatever it held before is replaced and size
// can be trusted by hexOf().
void fill(HeapBlock<unsigned char>& block, const std::vector<unsigned char>& bytes)
{
    block.reallocate(static_cast<int64_t>(bytes.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i)
        block.data[i] = bytes[i];
}

std::string hexOf(const HeapBlock<unsigned char>& block)
{
    return toHex(block.data, static_cast<std::size_t>(block.size));
}

// Shared by the ECB and CBC checks. The plain text is 64 bytes, four whole blocks.
const char* const sp800Key = "2b7e151628aed2a6abf7158809cf4f3c";
const char* const sp800Plain = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                               "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
} // namespace

TEST(AES128Encryptor, EcbAndCbcMatchSp80038aWithAPaddingBlockAfter)
{
    HeapBlock<unsigned char> key, iv, plain, cipher, back;
    fill(key, fromHex(sp800Key));
    fill(iv, fromHex("000102030405060708090a0b0c0d0e0f"));
    fill(plain, fromHex(sp800Plain));

    AES128Encryptor::encryptEBC(plain, cipher, key);
    ASSERT_EQ(cipher.size, 80); // whole blocks gain a block of sixteen 16s
    // The vectors cover only the four data blocks, 64 bytes or 128 hex digits. The padding block
    // behind them is checked through its size here and by the decryption below, which has to
    // remove it.
    EXPECT_EQ(hexOf(cipher).substr(0, 128),
              "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
              "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4");
    EXPECT_TRUE(AES128Encryptor::decryptEBC(cipher, back, key));
    EXPECT_EQ(hexOf(back), sp800Plain);

    // cipher and back still hold the ECB results, so the calls must replace the old content rather
    // than append to it.
    EXPECT_TRUE(AES128Encryptor::encryptCBC(plain, cipher, key, iv));
    ASSERT_EQ(cipher.size, 80);
    EXPECT_EQ(hexOf(cipher).substr(0, 128),
              "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
              "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");
    EXPECT_TRUE(AES128Encryptor::decryptCBC(cipher, back, key, iv));
    EXPECT_EQ(hexOf(back), sp800Plain);
}

TEST(AES128Encryptor, PaddingAndRoundTrips)
{
    HeapBlock<unsigned char> key, iv;
    fill(key, fromHex(sp800Key));
    fill(iv, fromHex("f0e0d0c0b0a090807060504030201000"));
    struct Case
    {
        int length;
        int64_t encryptedLength;
    };
    // Padding adds between 1 and 16 bytes, so the size is (length / 16 + 1) * 16. Length 15 gives
    // 16, 16 gives 32, and 100 gives (6 + 1) * 16 = 112.
    for (const Case c : {Case{0, 16}, Case{1, 16}, Case{15, 16}, Case{16, 32}, Case{17, 32}, Case{100, 112}})
    {
        HeapBlock<unsigned char> plain(c.length), ecb, cbc, back;
        // Neighbouring bytes differ, so swapped or lost bytes would show. The cast wraps past 255:
        // index 37 gives 260, stored as 4.
        for (int i = 0; i < c.length; ++i)
            plain.data[i] = static_cast<unsigned char>(i * 7 + 1);
        AES128Encryptor::encryptEBC(plain, ecb, key);
        EXPECT_EQ(ecb.size, c.encryptedLength) << c.length;
        EXPECT_TRUE(AES128Encryptor::decryptEBC(ecb, back, key));
        EXPECT_EQ(hexOf(back), hexOf(plain)) << c.length;
        EXPECT_TRUE(AES128Encryptor::encryptCBC(plain, cbc, key, iv));
        EXPECT_EQ(cbc.size, c.encryptedLength) << c.length;
        EXPECT_TRUE(AES128Encryptor::decryptCBC(cbc, back, key, iv));
        EXPECT_EQ(hexOf(back), hexOf(plain)) << c.length;
    }

    // The empty input enciphers to one block of sixteen bytes of value 16.
    HeapBlock<unsigned char> empty, encrypted, sixteens(16);
    for (int i = 0; i < 16; ++i)
        sixteens.data[i] = 16;
    HeapBlock<unsigned char> expected;
    AES128Encryptor::encryptEBC(empty, encrypted, key);
    unsigned char expanded[AES128Encryptor::expandedKeySize];
    AES128Encryptor::keyExpansion(key.data, expanded);
    unsigned char block[16];
    // Builds the expected value from the block cipher alone, which the vectors above already
    // cover, so the padding rule is checked without the mode's own code.
    AES128Encryptor::Encryptor::encrypt(sixteens.data, expanded, block);
    EXPECT_EQ(hexOf(encrypted), toHex(block, 16));

    HeapBlock<unsigned char> decrypted;
    // Empty input decrypts successfully to empty output, although encrypting nothing yields a full
    // block.
    EXPECT_TRUE(AES128Encryptor::decryptEBC(empty, decrypted, key));
    EXPECT_EQ(decrypted.size, 0);
}

TEST(AES128Encryptor, KeysAreCutOrZeroFilledTo16Bytes)
{
    // Both encryptions of a pair use the same plain block, so only the key can make the results
    // differ. The 20-byte key must act like its first 16 bytes, and the 5-byte key as if followed
    // by 11 zeros.
    HeapBlock<unsigned char> plain(5), longKey, cutKey, shortKey, paddedKey, a, b;
    fill(longKey, fromHex("000102030405060708090a0b0c0d0e0f10111213"));
    fill(cutKey, fromHex("000102030405060708090a0b0c0d0e0f"));
    fill(shortKey, fromHex("0102030405"));
    fill(paddedKey, fromHex("01020304050000000000000000000000"));
    AES128Encryptor::encryptEBC(plain, a, longKey);
    AES128Encryptor::encryptEBC(plain, b, cutKey);
    EXPECT_EQ(hexOf(a), hexOf(b));
    AES128Encryptor::encryptEBC(plain, a, shortKey);
    AES128Encryptor::encryptEBC(plain, b, paddedKey);
    EXPECT_EQ(hexOf(a), hexOf(b));
}

TEST(AES128Encryptor, MalformedInputFailsCleanly)
{
    // 17 bytes are not a whole number of blocks. output starts with 3 bytes so that a size of 0
    // afterwards shows that the failed call emptied it.
    HeapBlock<unsigned char> key, iv, shortIv, ragged(17), output(3);
    fill(key, fromHex(sp800Key));
    fill(iv, fromHex("000102030405060708090a0b0c0d0e0f"));
    fill(shortIv, fromHex("0001020304"));
    EXPECT_FALSE(AES128Encryptor::decryptEBC(ragged, output, key));
    EXPECT_EQ(output.size, 0);
    // Filled again, otherwise the CBC check would pass on the size left by the ECB call.
    output.reallocate(3);
    EXPECT_FALSE(AES128Encryptor::decryptCBC(ragged, output, key, iv));
    EXPECT_EQ(output.size, 0);
    HeapBlock<unsigned char> whole(32);
    // A short initialization vector is refused in both directions, unlike a short key, which is
    // filled with zeros.
    EXPECT_FALSE(AES128Encryptor::decryptCBC(whole, output, key, shortIv));
    EXPECT_FALSE(AES128Encryptor::encryptCBC(whole, output, key, shortIv));
    EXPECT_EQ(output.size, 0);

    // A wrong key gives whatever bytes remain after the unverified padding, never an overrun.
    HeapBlock<unsigned char> cipher, wrongKey, back;
    fill(wrongKey, fromHex("ffffffffffffffffffffffffffffffff"));
    AES128Encryptor::encryptEBC(whole, cipher, key);
    // Success says nothing about the key. The 32 plain bytes became 48, and the result may have
    // any size up to that.
    EXPECT_TRUE(AES128Encryptor::decryptEBC(cipher, back, wrongKey));
    EXPECT_LE(back.size, cipher.size);
}
