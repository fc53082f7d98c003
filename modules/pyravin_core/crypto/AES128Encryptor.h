#pragma once

#include "pyravin_core/containers/HeapBlock.h"

#include <cstdint>

namespace Pyravin
{

/** AES-128 as published in FIPS-197, in ECB and CBC modes with PKCS#7 padding on encryption.

    The block state is 16 bytes in the FIPS-197 order (byte i is row i mod 4, column i div 4); the expanded
    key is eleven 16-byte round keys. A key of any length is used through its first 16 bytes, completed with
    zero bytes when it is shorter. */
class AES128Encryptor
{
public:
    static constexpr int blockSize = 16;
    static constexpr int keySize = 16;
    static constexpr int expandedKeySize = 176;

    /** The FIPS-197 cipher (section 5.1). */
    class Encryptor
    {
    public:
        static void encrypt(const unsigned char* input, const unsigned char* expandedKey,
                            unsigned char* output) noexcept;
        /** SubBytes, ShiftRows, MixColumns and AddRoundKey on the state. */
        static void round(unsigned char* state, const unsigned char* roundKey) noexcept;
        static void mixColumns(unsigned char* state) noexcept;
    };

    /** The FIPS-197 inverse cipher (section 5.3). */
    class Decryptor
    {
    public:
        static void decrypt(const unsigned char* input, const unsigned char* expandedKey,
                            unsigned char* output) noexcept;
        /** AddRoundKey, InvMixColumns, InvShiftRows and InvSubBytes on the state. */
        static void round(unsigned char* state, const unsigned char* roundKey) noexcept;
        static void inverseMixColumns(unsigned char* state) noexcept;
    };

    /** Pads the input with PKCS#7 and enciphers each 16-byte block independently (ECB). */
    static void encryptEBC(const HeapBlock<unsigned char>& input, HeapBlock<unsigned char>& output,
                           const HeapBlock<unsigned char>& key);

    /** Pads the input with PKCS#7 and enciphers it in cipher-block chaining from the first 16 bytes of iv.
        Returns false, with an empty output, when iv holds fewer than 16 bytes. */
    static bool encryptCBC(const HeapBlock<unsigned char>& input, HeapBlock<unsigned char>& output,
                           const HeapBlock<unsigned char>& key, const HeapBlock<unsigned char>& iv);

    /** Deciphers each 16-byte block and drops the padding, whose value the last byte gives (the padding
        bytes are not verified, so a wrong key yields wrong bytes). Returns false, with an empty output, when
        the input is not a whole number of blocks. */
    static bool decryptEBC(const HeapBlock<unsigned char>& input, HeapBlock<unsigned char>& output,
                           const HeapBlock<unsigned char>& key);

    /** Deciphers in cipher-block chaining from the first 16 bytes of iv and drops the padding. Returns false,
        with an empty output, when the input is not a whole number of blocks or iv holds fewer than 16 bytes.
     */
    static bool decryptCBC(const HeapBlock<unsigned char>& input, HeapBlock<unsigned char>& output,
                           const HeapBlock<unsigned char>& key, const HeapBlock<unsigned char>& iv);

    /** FIPS-197 key expansion (section 5.2) of 16 key bytes into 176 bytes. */
    static void keyExpansion(const unsigned char* key, unsigned char* expandedKey) noexcept;
};

} // namespace Pyravin
