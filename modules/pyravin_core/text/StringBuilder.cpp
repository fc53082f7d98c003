/*
 * Gathers bytes in one growing block and turns them into a String on request. Both append
 * overloads end in appendBytes, which makes room before it copies. No append writes a terminator,
 * so toString depends on the unused bytes being 0.
 */
#include "pyravin_core/text/StringBuilder.h"

#include <cstring>

namespace Pyravin
{

StringBuilder::StringBuilder() : buffer(128) {}

void StringBuilder::ensureRoomFor(int64_t numBytes)
{
    const int64_t need = length + numBytes;
    if (buffer.size > need)
        return;
    int64_t capacity = 2 * buffer.size - 2;
    while (capacity < need)
        capacity *= 2;
    // The capacity is even up to here, so this adds one and leaves room for the terminator: 254
    // bytes needed at size 128 give 254, then 255.
    capacity |= 1;
    if (capacity != buffer.size)
        buffer.reallocate(capacity);
}

StringBuilder& StringBuilder::appendBytes(const char* bytes, int64_t numBytes)
{
    if (numBytes <= 0)
        return *this;
    ensureRoomFor(numBytes);
    std::memcpy(buffer.data + length, bytes, static_cast<size_t>(numBytes));
    length += numBytes;
    return *this;
}

StringBuilder& StringBuilder::appendByte(char byte)
{
    ensureRoomFor(1);
    buffer.data[length++] = byte;
    return *this;
}

StringBuilder& StringBuilder::append(const String& text, int byteOffset)
{
    if (text.isNull())
        return *this;
    return appendBytes(text.getCharPointer() + byteOffset, text.getSizeInBytes(false) - byteOffset);
}

StringBuilder& StringBuilder::append(const char* text, int byteOffset)
{
    const char* start = text + byteOffset;
    return appendBytes(start, static_cast<int64_t>(std::strlen(start)));
}

StringBuilder& StringBuilder::newLine(int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        appendByte('\n');
    return *this;
}

String StringBuilder::toString() const
{
    return String(buffer.data);
}

} // namespace Pyravin
