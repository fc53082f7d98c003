#pragma once

#include "pyravin_core/containers/HeapBlock.h"
#include "pyravin_core/containers/Uncopyable.h"
#include "pyravin_core/files/File.h"
#include "pyravin_core/streams/OutputStream.h"

#include <string>

namespace Pyravin
{

/** A buffered output stream that replaces a file safely. It writes into a temporary file beside the target
    (a copy of the target's content when it exists, so that writing appends and getPosition starts at the old
    size) and, on close, flushes, syncs and closes it and renames it over the target. The target therefore
    changes only when every write, flush, sync and the close succeeded; after any failure it stays as it was,
    the temporary file is removed and the status holds the failure. Callers that need to know whether the file
    was saved call close() and then check getStatus(). A target that is a symbolic link is written through:
    the file the link leads to is replaced and the link stays. Only a regular file's old content is taken
    over; any other kind of target fails, and so does a file the user may not write. A stream made userOnly
    writes a file readable by the user only and does not follow a link at the target's name: the link itself
    is replaced. */
class FileOutputStream : public OutputStream, private Uncopyable
{
public:
    /** The temporary file's name: the target's followed by this, mkostemp filling in the six X's. */
    static constexpr const char* temporarySuffix = ".saving-XXXXXX";

    FileOutputStream(const File& file, int64_t bufferSize, bool userOnly = false);
    ~FileOutputStream() override;

    using OutputStream::write;
    using OutputStream::operator<<;

    bool write(const void* data, int64_t size) override;
    /** Zero-terminated text goes through the text write, so it also gets CR LF line ends. */
    bool write(const char* text) override;
    void flush() override;
    int64_t getPosition() override { return position; }
    bool setPosition(int64_t newPosition) override;
    /** Flushes, syncs and closes the temporary file and renames it over the target (see the class comment).
     */
    void close() override;

    /** Cuts the content at the current position. */
    Result truncate();
    /** Moves to the start and cuts everything: the next writes replace the content. */
    Result truncateEntireFileContent();

    const File& getFile() const noexcept { return file; }

private:
    bool writeOutBuffer();
    bool writeFully(const char* data, int64_t size);
    void discardTemporaryFile();
    /** Copies the target's old content into the temporary file when that is still to be done. */
    bool takeOverOldContent();

    File file;
    int fileHandle = -1;
    HeapBlock<char> buffer;
    int64_t bufferSize;
    int64_t position = 0;
    int64_t bytesInBuffer = 0;
    std::string temporaryPath;
    /** The file written: the target with its symbolic links followed. */
    std::string targetPath;
    /** The target's old content (oldContentBytes bytes) is not yet in the temporary file. */
    bool oldContentPending = false;
    int64_t oldContentBytes = 0;
};

} // namespace Pyravin
