#pragma once

#include "pyravin_core/containers/HeapBlock.h"
#include "pyravin_core/text/String.h"

#include <cstdint>

namespace Pyravin
{

/** An abstract byte source: five primitives given by the implementation and whole-stream and line readers
    built on them. */
class InputStream
{
public:
    virtual ~InputStream() = default;

    virtual int64_t read(void* buffer, int64_t size) = 0;
    virtual int64_t getPosition() = 0;
    virtual bool setPosition(int64_t position) = 0;
    virtual bool isExhausted() = 0;
    virtual int64_t getTotalLength() = 0;

    /** Reads size bytes and makes a String of them up to the first zero byte. */
    virtual String readAsString(int64_t size);
    /** Reads one line ending in LF, CR LF, CR, a zero byte or the end; the terminator is not returned. */
    virtual String readNextLineAsString();
    virtual String readEntireStreamAsString();
    /** Appends the rest of the stream to block in steps of chunkSize bytes (all of it at once when chunkSize
        is not positive); stops early, returning false, when a read delivers less than asked. */
    virtual bool readEntireStreamIntoBuffer(HeapBlock<unsigned char>& block, int chunkSize);
    /** Whether the rest of the stream is valid UTF-8 with a zero byte only as its last byte; the read
       position is left where it was. */
    virtual bool isEntireStreamAValidString();

    virtual void close() = 0;
};

} // namespace Pyravin
