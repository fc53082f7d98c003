#pragma once

#include "pyravin_core/containers/Uncopyable.h"
#include "pyravin_core/files/File.h"
#include "pyravin_core/services/Result.h"
#include "pyravin_core/streams/InputStream.h"

namespace Pyravin
{

/** Reads a file through a POSIX descriptor (-1 when none is open). The status is sticky: it holds the first
    failure. A missing file reads nothing, has a total length of 0 and is exhausted at once. */
class FileInputStream : public InputStream, private Uncopyable
{
public:
    explicit FileInputStream(const File& file);
    ~FileInputStream() override;

    int64_t read(void* buffer, int64_t size) override;
    int64_t getPosition() override { return position; }
    /** Moves the read position, clamped to the file's length. */
    bool setPosition(int64_t newPosition) override;
    bool isExhausted() override { return position >= getTotalLength(); }
    int64_t getTotalLength() override;
    void close() override;

    const Result& getStatus() const noexcept { return status; }
    const File& getFile() const noexcept { return file; }

private:
    File file;
    int fileHandle = -1;
    int64_t position = 0;
    bool needToSeek = true;
    Result status;
};

} // namespace Pyravin
