#pragma once

#include "pyravin_core/files/File.h"

#include <dirent.h>

namespace Pyravin
{

/** Lists one directory in the order the system gives, without sorting or recursion; "." and ".." come like
    any other entry. */
class FileIterator
{
public:
    /** Lists the file when it is an existing directory, otherwise its parent directory. */
    explicit FileIterator(const File& file);
    ~FileIterator();

    FileIterator(FileIterator&& other) noexcept;
    FileIterator(const FileIterator&) = delete;
    FileIterator& operator=(const FileIterator&) = delete;
    FileIterator& operator=(FileIterator&&) = delete;

    bool hasNext() const noexcept { return hasNextEntry; }
    /** The next entry, or File::null when there is none. */
    File next();

private:
    void readAhead();

    File directory;
    DIR* handle = nullptr;
    bool hasNextEntry = false;
    String nextPath;
};

} // namespace Pyravin
