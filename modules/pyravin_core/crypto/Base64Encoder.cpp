/*
 * Turns Base64 text back into bytes through one shared routine, decodeGroups, reached by two entry
 * points. The throwing one checks the length alone, while the noexcept one first validates the
 * whole text and reports failure by its return value. Both size the output from the trailing
 * padding before decoding, and that size decides how many bytes are kept.
 */
#include "pyravin_core/crypto/Base64Encoder.h"

#include <cstdint>
#include <new>
#include <stdexcept>

namespace Pyravin
{

namespace
{
// One above the largest 6-bit value, 63, so it can't be mistaken for a decoded character.
constexpr std::uint32_t invalidValue = 64;

constexpr std::uint32_t valueOf(char c) noexcept
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<std::uint32_t>(c - 'A');
    if (c >= 'a' && c <= 'z')
        return static_cast<std::uint32_t>(c - 'a' + 26);
    if (c >= '0' && c <= '9')
        return static_cast<std::uint32_t>(c - '0' + 52);
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    if (c == '=')
        return 0;
    return invalidValue;
}

// Each group of four gives three bytes, less one for each of at most two trailing "=": "TQ=="
// gives 3 - 2 = 1.
std::size_t decodedSize(std::string_view text) noexcept
{
    std::size_t size = text.size() / 4 * 3;
    const std::size_t n = text.size();
    if (n >= 1 && text[n - 1] == '=')
    {
        --size;
        if (n >= 2 && text[n - 2] == '=')
            --size;
    }
    return size;
}

void decodeGroups(std::string_view text, std::string& output)
{
    const std::size_t size = decodedSize(text);
    output.assign(size, '\0');
    std::size_t written = 0;
    for (std::size_t i = 0; i + 3 < text.size(); i += 4)
    {
        // The factors shift by 18, 12 and 6 bits: "TWFu" is 19, 22, 5, 46, so m is 5071214 and the
        // bytes are 77, 97, 110, or "Man".
        const std::uint32_t m = valueOf(text[i]) * 262144u + valueOf(text[i + 1]) * 4096u +
                                valueOf(text[i + 2]) * 64u + valueOf(text[i + 3]);
        const std::uint32_t bytes[3] = {(m >> 16) % 256u, (m >> 8) % 256u, m % 256u};
        // The size limit drops the zero bytes that padding produces in the last group.
        for (std::uint32_t b : bytes)
            if (written < size)
                output[written++] = static_cast<char>(b);
    }
}

bool isWellFormed(std::string_view text) noexcept
{
    const std::size_t n = text.size();
    if (n % 4 != 0)
        return false;
    std::size_t padding = 0;
    // Stops at two, so a third "=" falls into the loop below and is refused.
    while (padding < 2 && padding < n && text[n - 1 - padding] == '=')
        ++padding;
    for (std::size_t i = 0; i < n - padding; ++i)
        if (text[i] == '=' || valueOf(text[i]) == invalidValue)
            return false;
    return true;
}
} // namespace

std::string Base64Encoder::decode(std::string_view text)
{
    if (text.size() % 4 != 0)
        throw std::runtime_error("Base64::decode input data size is not a multiple of 4");
    std::string output;
    decodeGroups(text, output);
    return output;
}

bool Base64Encoder::tryDecode(std::string_view text, std::string& output) noexcept
{
    output.clear();
    if (!isWellFormed(text))
        return false;
    try
    {
        decodeGroups(text, output);
    }
    catch (const std::bad_alloc&)
    {
        output.clear();
        return false;
    }
    return true;
}

} // namespace Pyravin
