#pragma once

namespace Pyravin
{

/** Encodings the text machinery converts between. A String always stores UTF-8. */
enum class EncodingType : int
{
    UTF8 = 0,
    UTF32 = 2 ///< one 32-bit wchar_t per code point
};

} // namespace Pyravin
