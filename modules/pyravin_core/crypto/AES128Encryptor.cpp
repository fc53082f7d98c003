/*
 * Encrypts and decrypts byte blocks with AES-128, either block by block or chained through an
 * initialisation vector (CBC). Each of the four entry points expands the key into eleven 16-byte
 * round keys, then passes 16-byte pieces to Encryptor::encrypt or Decryptor::decrypt, which work
 * on a local state and write their result last. Encryption pads its input first, so the output is
 * 1 to 16 bytes longer; decryption takes whole blocks and cuts the padding off at the end. Refused
 * input gives false and an emptied output.
 */
#include "pyravin_core/crypto/AES128Encryptor.h"

#include "pyravin_core/crypto/AES128Tables.h"

#include <cstring>
#include <vector>

namespace Pyravin
{

namespace
{
using namespace AES128Tables;

// XOR undoes itself, so both directions share this step and differ just in the order of the round
// keys.
void addRoundKey(unsigned char* state, const unsigned char* roundKey) noexcept
{
    for (int i = 0; i < 16; ++i)
        state[i] ^= roundKey[i];
}

void subBytes(unsigned char* state) noexcept
{
    for (int i = 0; i < 16; ++i)
        state[i] = s[state[i]];
}

void inverseSubBytes(unsigned char* state) noexcept
{
    for (int i = 0; i < 16; ++i)
        state[i] = inv_s[state[i]];
}

/** Row r moves left by r columns; byte i of the state is row i mod 4, column i div 4. */
void shiftRows(unsigned char* state) noexcept
{
    // The result is built in t because shifting in place would overwrite bytes still to be read.
    // Byte 1 (row 1, column 0) comes from byte 5, and byte 14 (row 2, column 3) wraps round to
    // byte 6.
    unsigned char t[16];
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            t[column * 4 + row] = state[((column + row) % 4) * 4 + row];
    std::memcpy(state, t, 16);
}

void inverseShiftRows(unsigned char* state) noexcept
{
    unsigned char t[16];
    // The index expression of shiftRows, now on the writing side: byte 1 goes back to byte 5.
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            t[((column + row) % 4) * 4 + row] = state[column * 4 + row];
    std::memcpy(state, t, 16);
}
/** The first min(16, key size) bytes of the key, completed with zeros, expanded. */
void expandKey(const HeapBlock<unsigned char>& key, unsigned char* expandedKey) noexcept
{
    unsigned char k[16] = {};
    if (key.data != nullptr && key.size > 0)
        std::memcpy(k, key.data, static_cast<std::size_t>(key.size < 16 ? key.size : 16));
    AES128Encryptor::keyExpansion(k, expandedKey);
}

/** A copy of the input followed by p bytes of value p, p from 1 to 16 (PKCS#7). */
std::vector<unsigned char> padded(const HeapBlock<unsigned char>& input)
{
    const auto inputSize = static_cast<std::size_t>(input.size > 0 ? input.size : 0);
    // Whole blocks still get padding, so the last byte tells how much to drop: 20 bytes give p =
    // 12 and 32 in total, 32 bytes give p = 16 and 48, and empty input becomes one block of
    // sixteens.
    const std::size_t p = 16 - inputSize % 16;
    std::vector<unsigned char> copy(inputSize + p, static_cast<unsigned char>(p));
    if (inputSize > 0)
        std::memcpy(copy.data(), input.data, inputSize);
    return copy;
}

// Size 0 passes, so decrypting an empty input succeeds with an empty output.
bool isWholeBlocks(const HeapBlock<unsigned char>& input) noexcept
{
    return input.size >= 0 && input.size % 16 == 0;
}

bool hasInitialisationVector(const HeapBlock<unsigned char>& iv) noexcept
{
    // Bytes after the sixteenth are accepted but not used.
    return iv.data != nullptr && iv.size >= 16;
}

void dropPadding(HeapBlock<unsigned char>& output)
{
    if (output.size == 0)
        return;
    // The last byte is the padding length: 32 bytes ending in 5 shrink to 27. A value equal to or
    // above the size leaves the output empty.
    const int64_t v = output.data[output.size - 1];
    output.reallocate(output.size > v ? output.size - v : 0);
}
} // namespace

void AES128Encryptor::encryptEBC(const HeapBlock<unsigned char>& input, HeapBlock<unsigned char>& output,
                                 const HeapBlock<unsigned char>& key)
{
    unsigned char expanded[expandedKeySize];
    expandKey(key, expanded);
    // The key is expanded and the input copied before output is resized, so output can be the same
    // block as either, although reallocate may move or free its bytes.
    const std::vector<unsigned char> plain = padded(input);
    output.reallocate(static_cast<int64_t>(plain.size()));
    for (std::size_t i = 0; i < plain.size(); i += 16)
        Encryptor::encrypt(plain.data() + i, expanded, output.data + i);
}

bool AES128Encryptor::encryptCBC(const HeapBlock<unsigned char>& input, HeapBlock<unsigned char>& output,
                                 const HeapBlock<unsigned char>& key, const HeapBlock<unsigned char>& iv)
{
    if (!hasInitialisationVector(iv))
    {
        output.reallocate(0);
        return false;
    }
    unsigned char expanded[expandedKeySize];
    expandKey(key, expanded);
    std::vector<unsigned char> plain = padded(input);
    unsigned char chain[16];
    // Copied before output is resized, for the case where iv and output are one block.
    std::memcpy(chain, iv.data, 16);
    output.reallocate(static_cast<int64_t>(plain.size()));
    for (std::size_t i = 0; i < plain.size(); i += 16)
    {
        // The block is mixed with the previous cipher block, or with the vector for the first one,
        // before encryption. This changes the padded copy, not the caller's input.
        for (int j = 0; j < 16; ++j)
            plain[i + static_cast<std::size_t>(j)] ^= chain[j];
        Encryptor::encrypt(plain.data() + i, expanded, output.data + i);
        std::memcpy(chain, output.data + i, 16);
    }
    return true;
}

bool AES128Encryptor::decryptEBC(const HeapBlock<unsigned char>& input, HeapBlock<unsigned char>& output,
                                 const HeapBlock<unsigned char>& key)
{
    if (!isWholeBlocks(input))
    {
        output.reallocate(0);
        return false;
    }
    unsigned char expanded[expandedKeySize];
    expandKey(key, expanded);
    // When input and output are the same block the size already matches, so this does nothing and
    // the cipher bytes stay in place to be read.
    output.reallocate(input.size);
    for (int64_t i = 0; i < input.size; i += 16)
        Decryptor::decrypt(input.data + i, expanded, output.data + i);
    dropPadding(output);
    return true;
}

bool AES128Encryptor::decryptCBC(const HeapBlock<unsigned char>& input, HeapBlock<unsigned char>& output,
                                 const HeapBlock<unsigned char>& key, const HeapBlock<unsigned char>& iv)
{
    if (!isWholeBlocks(input) || !hasInitialisationVector(iv))
    {
        output.reallocate(0);
        return false;
    }
    unsigned char expanded[expandedKeySize];
    expandKey(key, expanded);
    unsigned char chain[16];
    std::memcpy(chain, iv.data, 16);
    output.reallocate(input.size);
    for (int64_t i = 0; i < input.size; i += 16)
    {
        unsigned char cipherBlock[16];
        std::memcpy(cipherBlock, input.data + i, 16); // the output may be the input block itself
        Decryptor::decrypt(cipherBlock, expanded, output.data + i);
        for (int j = 0; j < 16; ++j)
            output.data[i + j] ^= chain[j];
        // The saved cipher block is the next link in the chain; by now output may have replaced
        // those bytes in the input with plain text.
        std::memcpy(chain, cipherBlock, 16);
    }
    dropPadding(output);
    return true;
}

void AES128Encryptor::Encryptor::mixColumns(unsigned char* state) noexcept
{
    for (int c = 0; c < 4; ++c)
    {
        unsigned char* column = state + 4 * c;
        // Each new byte depends on all four old ones, so they are saved before the column is
        // overwritten. Products come from the tables, and XOR serves as addition.
        const unsigned char a0 = column[0], a1 = column[1], a2 = column[2], a3 = column[3];
        column[0] = static_cast<unsigned char>(mul2[a0] ^ mul3[a1] ^ a2 ^ a3);
        column[1] = static_cast<unsigned char>(a0 ^ mul2[a1] ^ mul3[a2] ^ a3);
        column[2] = static_cast<unsigned char>(a0 ^ a1 ^ mul2[a2] ^ mul3[a3]);
        column[3] = static_cast<unsigned char>(mul3[a0] ^ a1 ^ a2 ^ mul2[a3]);
    }
}

void AES128Encryptor::Encryptor::round(unsigned char* state, const unsigned char* roundKey) noexcept
{
    subBytes(state);
    shiftRows(state);
    mixColumns(state);
    addRoundKey(state, roundKey);
}

void AES128Encryptor::Encryptor::encrypt(const unsigned char* input, const unsigned char* expandedKey,
                                         unsigned char* output) noexcept
{
    unsigned char state[16];
    std::memcpy(state, input, 16);
    addRoundKey(state, expandedKey);
    for (int r = 1; r <= 9; ++r)
        round(state, expandedKey + 16 * r);
    // The tenth round leaves out mixColumns, so it is written out here instead of calling round.
    // Its key is the last one, at 16 * 10 = 160.
    subBytes(state);
    shiftRows(state);
    addRoundKey(state, expandedKey + 160);
    std::memcpy(output, state, 16);
}

void AES128Encryptor::Decryptor::inverseMixColumns(unsigned char* state) noexcept
{
    for (int c = 0; c < 4; ++c)
    {
        unsigned char* column = state + 4 * c;
        const unsigned char a0 = column[0], a1 = column[1], a2 = column[2], a3 = column[3];
        column[0] = static_cast<unsigned char>(mul14[a0] ^ mul11[a1] ^ mul13[a2] ^ mul9[a3]);
        column[1] = static_cast<unsigned char>(mul9[a0] ^ mul14[a1] ^ mul11[a2] ^ mul13[a3]);
        column[2] = static_cast<unsigned char>(mul13[a0] ^ mul9[a1] ^ mul14[a2] ^ mul11[a3]);
        column[3] = static_cast<unsigned char>(mul11[a0] ^ mul13[a1] ^ mul9[a2] ^ mul14[a3]);
    }
}

// Undoes Encryptor::round by inverting its four steps in reverse order, so it needs the same round
// key that the encrypting round used.
void AES128Encryptor::Decryptor::round(unsigned char* state, const unsigned char* roundKey) noexcept
{
    addRoundKey(state, roundKey);
    inverseMixColumns(state);
    inverseShiftRows(state);
    inverseSubBytes(state);
}

void AES128Encryptor::Decryptor::decrypt(const unsigned char* input, const unsigned char* expandedKey,
                                         unsigned char* output) noexcept
{
    unsigned char state[16];
    std::memcpy(state, input, 16);
    // Undoes the tenth round first, which had no column mixing; the loop then goes from key 9 down
    // to key 1, and key 0 comes off last.
    addRoundKey(state, expandedKey + 160);
    inverseShiftRows(state);
    inverseSubBytes(state);
    for (int r = 9; r >= 1; --r)
        round(state, expandedKey + 16 * r);
    addRoundKey(state, expandedKey);
    std::memcpy(output, state, 16);
}

void AES128Encryptor::keyExpansion(const unsigned char* key, unsigned char* expandedKey) noexcept
{
    std::memcpy(expandedKey, key, 16);
    // 44 words of 4 bytes make 176 bytes, the room expandedKey must have. Words 0 to 3 are the key
    // itself; each later word is the one four places back XORed with t, so word 5 is word 1 ^ word
    // 4.
    for (int word = 4; word < 44; ++word)
    {
        unsigned char t[4];
        std::memcpy(t, expandedKey + 4 * (word - 1), 4);
        if (word % 4 == 0)
        {
            // RotWord, SubWord and the round constant.
            const unsigned char first = t[0];
            // Reached for words 4, 8 and so on to 40, so rcon is read at indices 1 to 10. The old
            // t[0] is kept in first because this line overwrites it before t[3] needs it.
            t[0] = static_cast<unsigned char>(s[t[1]] ^ rcon[static_cast<std::size_t>(word / 4)]);
            t[1] = s[t[2]];
            t[2] = s[t[3]];
            t[3] = s[first];
        }
        for (int i = 0; i < 4; ++i)
            expandedKey[4 * word + i] = static_cast<unsigned char>(expandedKey[4 * (word - 4) + i] ^ t[i]);
    }
}

} // namespace Pyravin
