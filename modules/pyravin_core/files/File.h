#pragma once

#include "pyravin_core/containers/AbstractComparator.h"
#include "pyravin_core/services/Result.h"
#include "pyravin_core/text/String.h"
#include "pyravin_core/threads/Singleton.h"

#include <cstdint>

namespace juce
{
class File;
}

namespace Pyravin
{

class FileIterator;

/** A file-system path. Every path that enters through the String constructor is made absolute at once: a
    leading placeholder such as "${documents}" becomes its special location, a leading "~" a home folder, and
    a relative path is resolved against the working directory. The path is separated by "/" and has no
    trailing "/" except for the root. */
class File
{
public:
    struct SpecialLocation
    {
        enum Value : int32_t
        {
            home = 0,
            documents = 1,
            desktop = 2,
            music = 3,
            videos = 4,
            pictures = 5,
            userApplicationData = 6,
            commonApplicationData = 7,
            sharedFolder = 8,
            programs = 9,
            temp = 10,
            currentExecutableFile = 11,
            currentApplicationFile = 12,
            currentWorkingDirectory = 13,
            invokedExecutableFile = 14,
            hostApplicationPath = 15,
        };

        /** The location of a placeholder symbol such as "${documents}"; -1 for any other text. */
        static Value fromSymbol(const String& symbol);
    };

    /** Sorts folders before files, then by name ignoring case. */
    class CaseInsensitiveTypeAndNameComparator : public AbstractComparator<File>,
                                                 public Singleton<CaseInsensitiveTypeAndNameComparator>
    {
    public:
        int compare(const File& a, const File& b) const override;
        bool equals(const File& a, const File& b) const override;
    };

    static const File null;
    static const String separatorString;

    File() = default;
    File(const String& path);
    /** Defined in JuceFileBridge.h: takes the JUCE file's full path unchanged. */
    File(const juce::File& file);
    juce::File toJuceFile() const;

    static String replacePathPlaceholders(const String& path);
    static String getAbsolutePath(const String& path);
    static File getSpecialLocation(SpecialLocation::Value location);
    static File getCurrentWorkingDirectory();
    static Result createDirectory(const String& path);

    /** Whether a name taken from outside (a bank name, a zip entry) names something strictly inside a folder:
        not empty, not starting with "/" or "~", and without a ".." component. */
    static bool isSafeChildName(const String& name);

    const String& getFullPath() const noexcept { return fullPath; }
    bool isNull() const noexcept { return fullPath.isNull(); }

    bool exists() const;
    bool isFile() const;
    bool existsAsFile() const;
    bool isDirectory() const;
    bool existsAsDirectory() const;
    bool isReferenceToCurrentFolder() const;
    bool isReferenceToParentFolder() const;
    bool isReferenceToFolder() const;

    /** Both paths non-null and equal byte for byte; a null path equals nothing. */
    bool operator==(const File& other) const;
    bool operator!=(const File& other) const { return !operator==(other); }

    String getFileName(bool withExtension) const;
    String getFileExtension(bool withDot) const;
    File getParentDirectory() const;

    /** The path relative to this one. Leading "./" and "../" steps are followed (so "../x" leaves this
        folder), and a path starting with "/" or "~" is taken as it is: for names from outside use
        getCheckedChildFile. */
    File getChildFile(const String& relativePath) const;

    /** The child named name when isSafeChildName accepts it; otherwise a failure that names the refused name,
        and child is left unchanged. */
    Result getCheckedChildFile(const String& name, File& child) const;

    FileIterator iterator() const;

    Result create() const;
    Result createDirectory() const;
    Result remove() const;

private:
    friend class FileIterator;
    struct RawPath
    {
    };
    File(const String& path, RawPath) : fullPath(path) {}

    String fullPath;
};

} // namespace Pyravin
