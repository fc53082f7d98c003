#pragma once

#include "pyravin_core/text/CharPointer.h"

namespace Pyravin
{

template <EncodingType Type>
struct CharPointerFactory;

/** Buffers holding numbers formatted by printf patterns ("%i", "%f", "%d", "%u", "%.15f"), always with the
    classic decimal point whatever the process locale. A double zero of either sign is always "0". */
template <>
struct CharPointerFactory<EncodingType::UTF8>
{
    static Utf8CharPointer* createFromNumber(double value, const char* pattern);
    static Utf8CharPointer* createFromNumber(int64_t value, const char* pattern);
    static Utf8CharPointer* createFromNumber(uint64_t value, const char* pattern);

    /** A pointer as "0x%p" formats it. */
    static Utf8CharPointer* createFromPointer(const void* pointer);
};

} // namespace Pyravin
