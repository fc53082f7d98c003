/*
 * Builds text, line and whole-stream reading on the read, position and length calls that a
 * concrete stream supplies. The methods share no state but the stream's position, so one continues
 * where another stopped; the validity check puts it back.
 */
#include "pyravin_core/streams/InputStream.h"

#include "pyravin_core/text/Encoding.h"

#include <algorithm>
#include <vector>

namespace Pyravin
{

String InputStream::readAsString(int64_t size)
{
    if (size <= 0)
        return String::empty;
    // The extra zero byte ends the text even when all size bytes are non-zero.
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1, 0);
    read(buffer.data(), size);
    return String(buffer.data());
}

String InputStream::readEntireStreamAsString()
{
    return readAsString(getTotalLength() - getPosition());
}

String InputStream::readNextLineAsString()
{
    std::vector<char> line;
    line.reserve(64);
    for (;;)
    {
        char c = 0;
        if (read(&c, 1) != 1 || c == 0 || c == '\n')
            break;
        if (c == '\r')
        {
            // Only the next byte tells a lone CR from CR LF: for "a\rb" the b is read, then the
            // position returns to it for the next line.
            const int64_t noted = getPosition();
            char following = 0;
            if (read(&following, 1) == 1 && following != '\n')
                setPosition(noted);
            break;
        }
        if (line.size() == line.capacity())
            line.reserve(std::min(line.capacity() * 2, line.capacity() + 1048576));
        line.push_back(c);
    }
    return String::parseRawData(line.data(), 0, static_cast<int64_t>(line.size()));
}

bool InputStream::readEntireStreamIntoBuffer(HeapBlock<unsigned char>& block, int chunkSize)
{
    while (!isExhausted())
    {
        const int64_t remaining = getTotalLength() - getPosition();
        if (remaining <= 0)
            break;
        // Ten bytes left with a chunkSize of 4 arrive in steps of 4, 4 and 2.
        const int64_t step = chunkSize > 0 && chunkSize < remaining ? chunkSize : remaining;
        const int64_t oldSize = block.size;
        block.reallocate(oldSize + step);
        const int64_t got = read(block.data + oldSize, step);
        if (got < step)
        {
            // Gives back the unfilled part of the step, so the block ends at the last byte read.
            block.reallocate(oldSize + (got > 0 ? got : 0));
            return false;
        }
    }
    return true;
}

bool InputStream::isEntireStreamAValidString()
{
    const int64_t remembered = getPosition();
    const int64_t remaining = getTotalLength() - remembered;
    std::vector<char> buffer(static_cast<std::size_t>(remaining > 0 ? remaining : 0));
    const int64_t got = buffer.empty() ? 0 : read(buffer.data(), remaining);
    setPosition(remembered);
    return Encoding<EncodingType::UTF8>::isValid(buffer.data(), static_cast<int>(got > 0 ? got : 0), true);
}

} // namespace Pyravin
