/*
 * Prints to the process's standard output and reports the global stream's state as the result.
 * Typed values are formatted as text, raw blocks go out byte by byte, and the operator<< forms
 * forward to write and drop its result. A failure is not lost by that: the stream's error state
 * stays set until something clears it, so a later write to the same stream returns false too.
 */
#include "pyravin_core/streams/ConsoleOutputStream.h"

#include <iostream>

namespace Pyravin
{

namespace
{
template <typename T>
bool put(const T& value)
{
    std::cout << value;
    return std::cout.good();
}
} // namespace

// Bytes are inserted as characters, so zero bytes pass through; a size of zero or less prints
// nothing and just reports the stream's state.
bool ConsoleOutputStream::write(const void* data, int64_t size)
{
    const char* bytes = static_cast<const char*>(data);
    for (int64_t i = 0; i < size; ++i)
        std::cout << bytes[i];
    return std::cout.good();
}

void ConsoleOutputStream::flush()
{
    std::cout.flush();
}

// Prints 1 or 0 unless boolalpha is set on std::cout.
bool ConsoleOutputStream::write(bool value)
{
    return put(value);
}
bool ConsoleOutputStream::write(short value)
{
    return put(value);
}
bool ConsoleOutputStream::write(unsigned short value)
{
    return put(value);
}
bool ConsoleOutputStream::write(int value)
{
    return put(value);
}
bool ConsoleOutputStream::write(unsigned int value)
{
    return put(value);
}
bool ConsoleOutputStream::write(int64_t value)
{
    return put(value);
}
bool ConsoleOutputStream::write(uint64_t value)
{
    return put(value);
}
bool ConsoleOutputStream::write(float value)
{
    return put(value);
}
bool ConsoleOutputStream::write(double value)
{
    return put(value);
}
bool ConsoleOutputStream::write(char value)
{
    return put(value);
}
// Goes out as a character, not as a number: 65 prints A.
bool ConsoleOutputStream::write(unsigned char value)
{
    return put(value);
}
// Wide characters take std::wcout, whose error state is separate from that of std::cout.
bool ConsoleOutputStream::write(wchar_t value)
{
    std::wcout << value;
    return std::wcout.good();
}
// A null pointer succeeds without printing or looking at the stream's state.
bool ConsoleOutputStream::write(const char* text)
{
    return text == nullptr || put(text);
}

OutputStream& ConsoleOutputStream::operator<<(bool value)
{
    write(value);
    return *this;
}
OutputStream& ConsoleOutputStream::operator<<(short value)
{
    write(value);
    return *this;
}
OutputStream& ConsoleOutputStream::operator<<(unsigned short value)
{
    write(value);
    return *this;
}
OutputStream& ConsoleOutputStream::operator<<(int value)
{
    write(value);
    return *this;
}
OutputStream& ConsoleOutputStream::operator<<(unsigned int value)
{
    write(value);
    return *this;
}
OutputStream& ConsoleOutputStream::operator<<(int64_t value)
{
    write(value);
    return *this;
}
OutputStream& ConsoleOutputStream::operator<<(uint64_t value)
{
    write(value);
    return *this;
}
OutputStream& ConsoleOutputStream::operator<<(float value)
{
    write(value);
    return *this;
}
OutputStream& ConsoleOutputStream::operator<<(double value)
{
    write(value);
    return *this;
}
OutputStream& ConsoleOutputStream::operator<<(char value)
{
    write(value);
    return *this;
}
OutputStream& ConsoleOutputStream::operator<<(unsigned char value)
{
    write(value);
    return *this;
}
OutputStream& ConsoleOutputStream::operator<<(wchar_t value)
{
    write(value);
    return *this;
}
OutputStream& ConsoleOutputStream::operator<<(const char* text)
{
    write(text);
    return *this;
}
OutputStream& ConsoleOutputStream::operator<<(const String& text)
{
    // The write for raw blocks is handed the length, so it does not look for a terminator; a null
    // string prints nothing.
    if (!text.isNull())
        write(static_cast<const void*>(text.getCharPointer()), text.getSizeInBytes(false));
    return *this;
}

} // namespace Pyravin
