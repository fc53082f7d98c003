#pragma once

#include "pyravin_core/services/Result.h"
#include "pyravin_core/text/String.h"

#include <cstdint>

namespace Pyravin
{

/** An abstract byte sink with a sticky status: raw and typed writes (native byte order), text writes that
   turn bare line feeds into CR LF, and operator<< formatting of numbers and text. */
class OutputStream
{
public:
    OutputStream() : status(true, "OK", 0) {}
    virtual ~OutputStream() = default;

    virtual bool write(const void* data, int64_t size) = 0;
    virtual void flush() = 0;
    virtual int64_t getPosition() = 0;
    virtual bool setPosition(int64_t position) = 0;
    virtual void close() { flush(); }

    /** Writes the text as UTF-8, or as UTF-16 in native order (with the mark FF FE first when asked), with
       every line feed that does not follow a carriage return written as CR LF. Stops at the first failed
       write. */
    virtual bool write(const String& text, bool asUtf16, bool writeByteOrderMark);
    virtual bool write(const String& text) { return write(text, false, false); }

    virtual bool write(bool value);
    virtual bool write(short value);
    virtual bool write(unsigned short value);
    virtual bool write(int value);
    virtual bool write(unsigned int value);
    virtual bool write(int64_t value);
    virtual bool write(uint64_t value);
    virtual bool write(float value);
    virtual bool write(double value);
    virtual bool write(char value);
    virtual bool write(unsigned char value);
    virtual bool write(wchar_t value);
    /** The bytes of a zero-terminated text, without its terminator. */
    virtual bool write(const char* text);

    virtual OutputStream& operator<<(bool value);
    virtual OutputStream& operator<<(short value);
    virtual OutputStream& operator<<(unsigned short value);
    virtual OutputStream& operator<<(int value);
    virtual OutputStream& operator<<(unsigned int value);
    virtual OutputStream& operator<<(int64_t value);
    virtual OutputStream& operator<<(uint64_t value);
    virtual OutputStream& operator<<(float value);
    virtual OutputStream& operator<<(double value);
    virtual OutputStream& operator<<(char value);
    virtual OutputStream& operator<<(unsigned char value);
    virtual OutputStream& operator<<(wchar_t value);
    virtual OutputStream& operator<<(const char* text);
    virtual OutputStream& operator<<(const String& text);

    const Result& getStatus() const noexcept { return status; }

protected:
    /** Stores the failure for the current errno (the status is sticky). */
    void setErrorStatus() { status = Result::getResultForErrno(); }

    Result status;
};

} // namespace Pyravin
