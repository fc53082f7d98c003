/*
 * Replaces a file through a FileOutputStream: make the stream ready, let the caller write, close,
 * then judge the result. The overload for plain bytes wraps them in a writer and takes the same
 * path.
 */
#include "pyravin_core/files/WholeFileWriter.h"

#include "pyravin_core/streams/FileOutputStream.h"

namespace Pyravin
{

WholeFileWriter::Outcome WholeFileWriter::replace(const File& file,
                                                  const std::function<bool(OutputStream&)>& write,
                                                  int64_t bufferSize, Access access)
{
    Outcome outcome;
    FileOutputStream stream(file, bufferSize, access == Access::userOnly);
    const Result truncated = stream.truncateEntireFileContent();
    if (!truncated.success)
    {
        outcome.result = truncated;
        outcome.started = false;
        return outcome;
    }
    const bool written = write(stream);
    stream.close();
    // Asked only after close, so that an error met while closing counts too. The stream's own
    // reason goes before a bare false from write, which gives a failure with an empty message.
    if (!stream.getStatus().success)
        outcome.result = stream.getStatus();
    else if (!written)
        outcome.result = Result(false, String(), 0);
    return outcome;
}

WholeFileWriter::Outcome WholeFileWriter::replace(const File& file, const void* data, int64_t size,
                                                  Access access)
{
    return replace(
        file, [data, size](OutputStream& out) { return out.write(data, size); }, 16384, access);
}

} // namespace Pyravin
