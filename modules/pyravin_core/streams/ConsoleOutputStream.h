#pragma once

#include "pyravin_core/streams/OutputStream.h"
#include "pyravin_core/threads/Singleton.h"

namespace Pyravin
{

/** The process's standard output, one instance for the whole program. Values are written with the standard
    output's default formatting (numbers in decimal, bool as 1 or 0); a wchar_t goes to the wide standard
    output. A write answers whether the standard output is in a good state afterwards. */
class ConsoleOutputStream : public OutputStream, public Singleton<ConsoleOutputStream>
{
public:
    using OutputStream::write;

    bool write(const void* data, int64_t size) override;
    void flush() override;
    int64_t getPosition() override { return 0; }
    bool setPosition(int64_t) override { return true; }

    bool write(bool value) override;
    bool write(short value) override;
    bool write(unsigned short value) override;
    bool write(int value) override;
    bool write(unsigned int value) override;
    bool write(int64_t value) override;
    bool write(uint64_t value) override;
    bool write(float value) override;
    bool write(double value) override;
    bool write(char value) override;
    bool write(unsigned char value) override;
    bool write(wchar_t value) override;
    bool write(const char* text) override;

    OutputStream& operator<<(bool value) override;
    OutputStream& operator<<(short value) override;
    OutputStream& operator<<(unsigned short value) override;
    OutputStream& operator<<(int value) override;
    OutputStream& operator<<(unsigned int value) override;
    OutputStream& operator<<(int64_t value) override;
    OutputStream& operator<<(uint64_t value) override;
    OutputStream& operator<<(float value) override;
    OutputStream& operator<<(double value) override;
    OutputStream& operator<<(char value) override;
    OutputStream& operator<<(unsigned char value) override;
    OutputStream& operator<<(wchar_t value) override;
    OutputStream& operator<<(const char* text) override;
    OutputStream& operator<<(const String& text) override;

private:
    friend class Singleton<ConsoleOutputStream>;
    ConsoleOutputStream() = default;
};

} // namespace Pyravin
