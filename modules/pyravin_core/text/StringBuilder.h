#pragma once

#include "pyravin_core/containers/HeapBlock.h"
#include "pyravin_core/containers/Uncopyable.h"
#include "pyravin_core/text/String.h"

#include <cstdint>

namespace Pyravin
{

/** Collects text in a growable, always NUL-terminated byte buffer and turns it into a String at the end.
    Growth: when the bytes no longer fit, the capacity becomes twice the old one minus 2, doubled further
   until the bytes fit, then made odd (128, 255, 509, 1017, ...), so appends cost amortised constant time per
   byte. */
class StringBuilder : private Uncopyable
{
public:
    StringBuilder();
    virtual ~StringBuilder() = default;

    /** Appends the text's bytes from byteOffset to its end. */
    StringBuilder& append(const String& text, int byteOffset = 0);
    StringBuilder& append(const char* text, int byteOffset = 0);
    /** Appends numBytes bytes as they are. */
    StringBuilder& appendBytes(const char* bytes, int64_t numBytes);
    StringBuilder& appendByte(char byte);
    /** Appends n line feeds; nothing for n <= 0. */
    StringBuilder& newLine(int64_t n);

    /** A normalised String of the bytes so far; the builder keeps them. */
    String toString() const;

    int64_t getLength() const noexcept { return length; }
    int64_t getCapacity() const noexcept { return buffer.size; }

private:
    void ensureRoomFor(int64_t numBytes);

    HeapBlock<char> buffer;
    int64_t length = 0;
};

} // namespace Pyravin
