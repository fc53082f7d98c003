#pragma once

#include <string>
#include <string_view>

namespace Pyravin
{

/** Decoder of Base64 text in the standard alphabet of RFC 4648 (section 4) with "=" padding. */
class Base64Encoder
{
public:
    /** Decodes the text. Throws std::runtime_error when its length is not a multiple of 4. Characters
        outside the alphabet are not rejected: "=" counts as 0 wherever it stands and any other one as 64,
        which carries into the neighbouring 6-bit field. */
    static std::string decode(std::string_view text);

    /** The checked form for text that comes from outside: decodes only well-formed Base64 (length a
        multiple of 4, alphabet characters only, at most two "=" and only at the end) and otherwise
        returns false and leaves the output empty. Throws nothing. */
    static bool tryDecode(std::string_view text, std::string& output) noexcept;
};

} // namespace Pyravin
