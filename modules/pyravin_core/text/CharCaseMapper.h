#pragma once

namespace Pyravin
{

/** Lower-case mapping of code points by a fixed table of 669 mappings (Latin, Greek, Cyrillic, Armenian,
    Georgian, Latin Extended Additional, Greek Extended, enclosed and full-width letters). */
struct CharCaseMapper
{
    /** The lower-case code point, or the argument itself when the table has no entry for it. */
    static wchar_t toLowerCase(wchar_t codePoint) noexcept;
};

} // namespace Pyravin
