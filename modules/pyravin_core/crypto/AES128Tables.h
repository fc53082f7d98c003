#pragma once

#include <array>
#include <cstdint>

namespace Pyravin::AES128Tables
{
/** The tables of FIPS-197 for AES-128, computed at compile time from the field GF(2^8) with the
    polynomial x^8 + x^4 + x^3 + x + 1 (0x11b): the S-box (multiplicative inverse followed by the affine
    transformation of section 5.1.1), its inverse, the round constants x^(i-1) and the products by the
    MixColumns and InvMixColumns coefficients 2, 3, 9, 11, 13 and 14. */
using Table = std::array<std::uint8_t, 256>;

constexpr std::uint8_t xtime(std::uint8_t a)
{
    return static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) != 0 ? 0x1b : 0x00));
}

constexpr std::uint8_t multiply(std::uint8_t a, std::uint8_t b)
{
    std::uint8_t product = 0;
    while (b != 0)
    {
        if ((b & 1) != 0)
            product ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return product;
}

constexpr std::uint8_t inverse(std::uint8_t a)
{
    if (a == 0)
        return 0;
    // a^254 = a^-1 in GF(2^8).
    std::uint8_t result = 1;
    std::uint8_t base = a;
    for (int e = 254; e != 0; e >>= 1)
    {
        if ((e & 1) != 0)
            result = multiply(result, base);
        base = multiply(base, base);
    }
    return result;
}

constexpr std::uint8_t rotateLeft(std::uint8_t a, int n)
{
    return static_cast<std::uint8_t>((a << n) | (a >> (8 - n)));
}

constexpr Table makeSBox()
{
    Table t{};
    for (int i = 0; i < 256; ++i)
    {
        const std::uint8_t b = inverse(static_cast<std::uint8_t>(i));
        t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(
            b ^ rotateLeft(b, 1) ^ rotateLeft(b, 2) ^ rotateLeft(b, 3) ^ rotateLeft(b, 4) ^ 0x63);
    }
    return t;
}

constexpr Table makeInverseSBox(const Table& sBox)
{
    Table t{};
    for (int i = 0; i < 256; ++i)
        t[sBox[static_cast<std::size_t>(i)]] = static_cast<std::uint8_t>(i);
    return t;
}

constexpr Table makeProducts(std::uint8_t factor)
{
    Table t{};
    for (int i = 0; i < 256; ++i)
        t[static_cast<std::size_t>(i)] = multiply(static_cast<std::uint8_t>(i), factor);
    return t;
}

constexpr std::array<std::uint8_t, 11> makeRoundConstants()
{
    std::array<std::uint8_t, 11> t{};
    std::uint8_t value = 1;
    for (std::size_t i = 1; i < t.size(); ++i)
    {
        t[i] = value;
        value = xtime(value);
    }
    return t;
}

inline constexpr Table s = makeSBox();
inline constexpr Table inv_s = makeInverseSBox(s);
inline constexpr std::array<std::uint8_t, 11> rcon = makeRoundConstants();
inline constexpr Table mul2 = makeProducts(2);
inline constexpr Table mul3 = makeProducts(3);
inline constexpr Table mul9 = makeProducts(9);
inline constexpr Table mul11 = makeProducts(11);
inline constexpr Table mul13 = makeProducts(13);
inline constexpr Table mul14 = makeProducts(14);

static_assert(s[0x00] == 0x63 && s[0x53] == 0xed && s[0xff] == 0x16, "FIPS-197 figure 7");
static_assert(rcon[1] == 0x01 && rcon[10] == 0x36, "FIPS-197 section 5.2");
} // namespace Pyravin::AES128Tables
