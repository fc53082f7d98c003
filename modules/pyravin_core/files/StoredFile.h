#pragma once

#include "pyravin_core/files/File.h"
#include "pyravin_core/files/UnreadableFiles.h"
#include "pyravin_core/files/WholeFileWriter.h"
#include "pyravin_core/services/Result.h"
#include "pyravin_core/streams/OutputStream.h"
#include "pyravin_core/text/String.h"

#include <cstdint>
#include <functional>

namespace Pyravin
{

/** How a kind of file the application keeps for its user is read, kept aside and saved. The framework's code
    that reads or writes such a file (the banks, the global MIDI bindings) does it through this and nothing
    else; the application implements it from its list of files, where each file's cap and policy are written
    once. */
class StoredFile
{
public:
    virtual ~StoredFile() = default;

    /** Reads the file at path whole as text, when it is a regular file within the file's cap; anything else
        is left alone, and the Result says why. */
    virtual Result readWhole(const File& path, String& text) const = 0;
    /** A file at path whose text the program cannot use, as the file's policy says: renamed aside (never over
        an earlier copy) when such a file is kept aside; otherwise not done, and the reason says so. */
    virtual UnreadableFiles::KeptAside keepAside(const File& path) const = 0;
    /** Replaces the file at path whole (WholeFileWriter) with what write puts into the stream, with the
        access the file is saved with. */
    virtual WholeFileWriter::Outcome saveWhole(const File& path,
                                               const std::function<bool(OutputStream&)>& write,
                                               int64_t bufferSize) const = 0;
};

} // namespace Pyravin
