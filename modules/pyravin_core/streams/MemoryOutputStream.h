#pragma once

#include "pyravin_core/containers/HeapBlock.h"
#include "pyravin_core/streams/OutputStream.h"

namespace Pyravin
{

/** Writes into a caller-owned block, which grows to exactly what was written past its end. The block must
    outlive the stream. */
class MemoryOutputStream : public OutputStream
{
public:
    explicit MemoryOutputStream(HeapBlock<unsigned char>& block) : block(block) {}

    using OutputStream::write;
    using OutputStream::operator<<;

    bool write(const void* data, int64_t size) override;
    void flush() override {}
    int64_t getPosition() override { return position; }
    /** Any position from 0 on; a later write past the end grows the block (the gap is zero). */
    bool setPosition(int64_t newPosition) override;

    HeapBlock<unsigned char>& getBlock() noexcept { return block; }

private:
    int64_t position = 0;
    HeapBlock<unsigned char>& block;
};

} // namespace Pyravin
