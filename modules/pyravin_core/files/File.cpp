/*
 * Resolves path text to absolute paths, runs POSIX file operations on them and walks folders. Text
 * entering through the String constructor has its placeholder replaced first and is then made
 * absolute; a relative path goes through getChildFile, which constructs a File again from the
 * joined text. The working directory and iterated entries skip that route through RawPath.
 * Creating a file or folder climbs to the nearest existing ancestor and makes the missing folders
 * on the way back. The iterator holds an open directory handle and stays one entry ahead of its
 * caller.
 */
#include "pyravin_core/files/File.h"

#include "pyravin_core/files/FileIterator.h"
#include "pyravin_core/platform/PlatformFolders.h"
#include "pyravin_core/streams/FileOutputStream.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Pyravin
{

const File File::null;
const String File::separatorString("/");

namespace
{
struct Symbol
{
    const char* text;
    File::SpecialLocation::Value value;
};

const Symbol symbols[] = {
    {"${home}", File::SpecialLocation::home},
    {"${documents}", File::SpecialLocation::documents},
    {"${desktop}", File::SpecialLocation::desktop},
    {"${music}", File::SpecialLocation::music},
    {"${videos}", File::SpecialLocation::videos},
    {"${pictures}", File::SpecialLocation::pictures},
    {"${user_application_data}", File::SpecialLocation::userApplicationData},
    {"${common_application_data}", File::SpecialLocation::commonApplicationData},
    {"${programs}", File::SpecialLocation::programs},
    {"${temp}", File::SpecialLocation::temp},
    {"${current_executable_file}", File::SpecialLocation::currentExecutableFile},
    {"${current_application_file}", File::SpecialLocation::currentApplicationFile},
    {"${current_working_directory}", File::SpecialLocation::currentWorkingDirectory},
    {"${invoked_executable_file}", File::SpecialLocation::invokedExecutableFile},
    {"${host_application_path}", File::SpecialLocation::hostApplicationPath},
};

// Keeps at least one character, so "/" survives while "/a//" becomes "/a".
std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

/** The home folder as an absolute text, without going through File (whose "~" handling asks for it). */
std::string homeFolderText()
{
    std::string home = PlatformFolders::getHomeFolder();
    if (!home.empty() && home[0] != '/')
    {
        // A relative home is joined to the working directory, and the root is special-cased to
        // avoid a doubled slash: "u" under "/" gives "/u", under "/w" it gives "/w/u".
        const std::string cwd = PlatformFolders::getWorkingDirectory();
        home = cwd.empty() ? home : (cwd == "/" ? cwd : cwd + "/") + home;
    }
    return withoutTrailingSlashes(home);
}

// stat follows symbolic links, so a link to a folder is reported as a folder. The contents of info
// are meaningful only when this returns true.
bool statOf(const String& path, struct stat& info)
{
    return !path.isNullOrEmpty() && ::stat(path.getCharPointer(), &info) == 0;
}

// std::string::compare may return any magnitude; this reduces it to -1, 0 or 1.
int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

const std::string& executablePath()
{
    // Looked up on the first call and kept for the life of the process, which also makes returning
    // a reference valid.
    static const std::string path = PlatformFolders::getExecutablePath();
    return path;
}

File getExecutableFile()
{
    const std::string& path = executablePath();
    if (path.empty())
        return File::null;
    // An absolute path is taken as it is. A relative one is resolved against the working directory
    // at the time of this call, since only the text is cached.
    return File::getCurrentWorkingDirectory().getChildFile(String(path));
}
} // namespace

File::SpecialLocation::Value File::SpecialLocation::fromSymbol(const String& symbol)
{
    for (const Symbol& s : symbols)
        if (symbol.equals(String(s.text)))
            return s.value;
    // Lies outside the enumerators; replacePathPlaceholders recognises it by its sign, and
    // getSpecialLocation sends it to its default case.
    return static_cast<Value>(-1);
}

File::File(const String& path) : fullPath(getAbsolutePath(replacePathPlaceholders(path))) {}

String File::replacePathPlaceholders(const String& path)
{
    const std::string text = path.toStdString();
    // Searching backwards from position 0 can match only there, so this is a "starts with" test; a
    // placeholder further inside the path is left alone.
    if (text.rfind("${", 0) != 0)
        return path;
    const std::size_t close = text.find('}');
    if (close == std::string::npos)
        return path;
    // The symbol includes its closing brace. For "${temp}/a.wav", close is 6, the symbol is the
    // first 7 characters and "/a.wav" is appended to the location. An unknown symbol leaves the
    // path unchanged.
    const SpecialLocation::Value value = SpecialLocation::fromSymbol(String(text.substr(0, close + 1)));
    if (static_cast<int>(value) < 0)
        return path;
    const File location = getSpecialLocation(value);
    return String(location.fullPath.toStdString() + text.substr(close + 1));
}

String File::getAbsolutePath(const String& path)
{
    if (path.isNullOrEmpty())
        return String::empty;
    std::string text = path.toStdString();
    if (text[0] == '~')
    {
        if (text.size() == 1 || text[1] == '/')
        {
            // Dropping only the "~" keeps the slash: "~/a" with home "/home/u" becomes
            // "/home/u/a".
            text = homeFolderText() + text.substr(1);
        }
        else
        {
            // For "~user/x" the slash is at 5, so the 4 characters after "~" are the user name.
            // When no home is found for that user, the text keeps its "~".
            const std::size_t slash = text.find('/');
            const std::string user =
                text.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
            const std::string userHome = PlatformFolders::getHomeFolderOfUser(user);
            if (!userHome.empty())
                text = userHome + "/" + (slash == std::string::npos ? std::string() : text.substr(slash + 1));
        }
    }
    else if (text[0] != '/')
    {
        // getChildFile follows leading "./" and "../" steps, then builds a File from the joined
        // text. That text starts with "/" when the working directory does, so the nested call does
        // not come back to this branch. Without a working directory the path stays relative.
        const File cwd = getCurrentWorkingDirectory();
        if (cwd.isNull())
            return path;
        return cwd.getChildFile(path).fullPath;
    }
    return String(withoutTrailingSlashes(text));
}

File File::getCurrentWorkingDirectory()
{
    const std::string cwd = PlatformFolders::getWorkingDirectory();
    // RawPath avoids the resolving constructor, which itself asks for the working directory when
    // given a relative path.
    return cwd.empty() ? File::null : File(String(cwd), RawPath{});
}

File File::getSpecialLocation(SpecialLocation::Value location)
{
    switch (location)
    {
    case SpecialLocation::home:
    {
        const std::string home = homeFolderText();
        return home.empty() ? File::null : File(String(home));
    }
    case SpecialLocation::documents:
    case SpecialLocation::desktop:
    case SpecialLocation::music:
    case SpecialLocation::videos:
    case SpecialLocation::pictures:
    case SpecialLocation::userApplicationData:
    case SpecialLocation::commonApplicationData:
    case SpecialLocation::sharedFolder:
    case SpecialLocation::programs:
    {
        const std::string folder = PlatformFolders::getFolder(location);
        return folder.empty() ? File::null : File(String(folder));
    }
    case SpecialLocation::temp:
    {
        // Each program gets its own subfolder, named after its executable without the extension.
        // Asking for this location therefore touches the disk, and the path is returned whether or
        // not the folder could be created.
        const std::string base = PlatformFolders::getFolder(location);
        const File executable = getExecutableFile();
        if (base.empty() || executable.isNull())
            return File::null;
        const File folder(String(base + "/" + executable.getFileName(false).toStdString()));
        folder.createDirectory();
        return folder;
    }
    case SpecialLocation::currentExecutableFile:
    case SpecialLocation::invokedExecutableFile:
        return getExecutableFile();
    case SpecialLocation::currentApplicationFile:
    {
        // In a macOS bundle the executable sits two folders below the bundle itself:
        // "/Applications/X.app/Contents/MacOS/X" yields "/Applications/X.app". Elsewhere the
        // executable stands for the application.
        const File executable = getExecutableFile();
        const File parent = executable.getParentDirectory();
        if (!executable.isNull() && parent.fullPath.endsWith(String("Contents/MacOS")))
            return parent.getParentDirectory().getParentDirectory();
        return executable;
    }
    case SpecialLocation::currentWorkingDirectory:
        return getCurrentWorkingDirectory();
    case SpecialLocation::hostApplicationPath:
    {
        const std::string& path = executablePath();
        return path.empty() ? File::null : File(String(path));
    }
    default:
        return File::null;
    }
}

// Makes only the last component, so the parents must exist; the member overload takes care of
// them. Spaces at both ends are stripped, and the process umask reduces the 0777 mode. A folder
// that already exists is a failure here.
Result File::createDirectory(const String& path)
{
    std::string text = path.toStdString();
    while (text.size() > 1 && text.front() == ' ')
        text.erase(0, 1);
    while (text.size() > 1 && text.back() == ' ')
        text.pop_back();
    if (::mkdir(text.c_str(), 0777) == 0)
        return Result(true, "OK", 0);
    // Reads errno, so no other call that could overwrite it may come between mkdir and this line.
    return Result::getResultForErrno();
}

bool File::isSafeChildName(const String& name)
{
    const std::string text = name.toStdString();
    if (text.empty() || text[0] == '/' || text[0] == '~')
        return false;
    bool namesSomething = false;
    std::size_t start = 0;
    // Running up to and including the size also visits the empty part after a final slash: "a/"
    // splits into "a" and "".
    while (start <= text.size())
    {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = text.substr(start, end - start);
        // Compares whole components, so a name such as "..a" is accepted while "a/../b" is
        // refused.
        if (part == "..")
            return false;
        // Requires one real component; "." or "./" alone would name the folder itself.
        if (!part.empty() && part != ".")
            namesSomething = true;
        start = end + 1;
    }
    return namesSomething;
}

// access follows symbolic links, so a link whose target is gone counts as missing.
bool File::exists() const
{
    return !fullPath.isNullOrEmpty() && ::access(fullPath.getCharPointer(), F_OK) == 0;
}

// Whatever exists and is not a folder counts as a file, devices and pipes included.
bool File::isFile() const
{
    struct stat info;
    return exists() && (!statOf(fullPath, info) || !S_ISDIR(info.st_mode));
}

bool File::existsAsFile() const
{
    return isFile();
}

bool File::isDirectory() const
{
    struct stat info;
    return statOf(fullPath, info) && S_ISDIR(info.st_mode);
}

bool File::existsAsDirectory() const
{
    return exists() && isDirectory();
}

bool File::isReferenceToCurrentFolder() const
{
    return getFileName(true).toStdString() == ".";
}

bool File::isReferenceToParentFolder() const
{
    return getFileName(true).toStdString() == "..";
}

bool File::isReferenceToFolder() const
{
    return isReferenceToCurrentFolder() || isReferenceToParentFolder();
}

bool File::operator==(const File& other) const
{
    return !fullPath.isNull() && !other.fullPath.isNull() &&
           fullPath.toStdString() == other.fullPath.toStdString();
}

String File::getFileName(bool withExtension) const
{
    if (fullPath.isNull())
        return String("<null>");
    const std::string path = fullPath.toStdString();
    if (path.empty())
        return String::empty;
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::string name = path.substr(start);
    if (withExtension || name == "." || name == "..")
        return String(name);
    // The dot must come after the first character of the name. In "/a.b/c" the last dot is at 2
    // and the name starts at 5, so "c" is kept whole; ".cfg" also stays whole, and "x.tar.gz"
    // loses only ".gz".
    const std::size_t dot = path.rfind('.');
    if (dot != std::string::npos && dot > start)
        return String(path.substr(start, dot - start));
    return String(name);
}

String File::getFileExtension(bool withDot) const
{
    const std::string path = fullPath.toStdString();
    // A dot before the last slash belongs to a folder name and is no extension.
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return String::empty;
    return String(path.substr(withDot ? dot : dot + 1));
}

File File::getParentDirectory() const
{
    if (fullPath.isNull())
        return File::null;
    const std::string path = fullPath.toStdString();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return File(fullPath);
    // Covers "/" and "/a" alike, where the text before the slash would be empty. The root is thus
    // its own parent, which createParentDirectoryOf relies on to end its climb.
    if (slash == 0)
        return File(String("/"));
    return File(String(path.substr(0, slash)));
}

File File::getChildFile(const String& relativePath) const
{
    std::string rel = relativePath.toStdString();
    if (!rel.empty() && (rel[0] == '/' || rel[0] == '~'))
        return File(relativePath);
    std::string path = fullPath.toStdString();
    // Consumes leading steps one at a time: "/a/b" with "../../x" goes to "/a", then to an empty
    // path, and ends as "/x". Further "../" steps find no slash to cut at and stay at the root.
    // Steps later in the text are not collapsed.
    while (!rel.empty() && rel[0] == '.')
    {
        if (rel.size() >= 2 && rel[1] == '/')
        {
            rel.erase(0, 2);
        }
        else if (rel.size() >= 2 && rel[1] == '.' && (rel.size() == 2 || rel[2] == '/'))
        {
            const std::size_t slash = path.rfind('/');
            if (slash != std::string::npos)
                path.erase(slash);
            rel.erase(0, rel.size() >= 3 ? 3 : rel.size());
        }
        else
        {
            // Names such as ".cfg" and a lone "." are kept as components.
            break;
        }
    }
    // Restores the slash of an emptied path and avoids doubling that of the root. If rel is now
    // empty, the constructor strips the slash again.
    if (path.empty() || path.back() != '/')
        path += "/";
    return File(String(path + rel));
}

Result File::getCheckedChildFile(const String& name, File& child) const
{
    // getChildFile would turn an empty path into "/" and place the child in the root.
    if (fullPath.isNullOrEmpty())
        return Result(false, "Cannot make a child of a null path", 0);
    if (!isSafeChildName(name))
        return Result(false, String("Name leaves its folder: ") + name, 0);
    // The accepted name has no leading "/" or "~" and no "..", so getChildFile can neither replace
    // this folder nor climb out of it.
    child = getChildFile(name);
    return Result::OK;
}

FileIterator File::iterator() const
{
    return FileIterator(*this);
}

namespace
{
/** Creates the folder a file goes in, with its own parents; fails for a root, which has none. */
Result createParentDirectoryOf(const File& file)
{
    const File parent = file.getParentDirectory();
    if (parent == file)
        return Result(false, "Cannot create parent directory", 0);
    // Recursive, since createDirectory calls back here. For "/a/b/c/f" with only "/a" present, the
    // calls climb to "/a", then make "/a/b" and "/a/b/c".
    return parent.createDirectory();
}
} // namespace

Result File::create() const
{
    // An existing folder of this name also counts as success, and existing contents are left
    // untouched.
    if (exists())
        return Result(true, "File already exists", 0);
    const Result r = createParentDirectoryOf(*this);
    if (!r.success)
        return r;
    // No data is written; the outcome is the stream's status, read after it is closed.
    FileOutputStream stream(*this, 8);
    stream.close();
    return stream.getStatus();
}

Result File::createDirectory() const
{
    // Must come before the mkdir, which fails on an existing folder. It also ends the climb
    // through the parents.
    if (existsAsDirectory())
        return Result(true, "Directory already exists", 0);
    const Result r = createParentDirectoryOf(*this);
    if (!r.success)
        return r;
    return createDirectory(String(withoutTrailingSlashes(fullPath.toStdString())));
}

Result File::remove() const
{
    // Removing something that isn't there succeeds, so the call can be repeated.
    if (fullPath.isNullOrEmpty() || !exists())
        return Result(true, "OK", 0);
    // rmdir refuses a folder that still has entries, so callers must empty it first.
    const int outcome =
        isDirectory() ? ::rmdir(fullPath.getCharPointer()) : std::remove(fullPath.getCharPointer());
    return Result(outcome == 0, String::null, 0);
}

// The kind is looked up on disk at each call. A path that does not exist is not ranked behind
// folders but compared by name.
int File::CaseInsensitiveTypeAndNameComparator::compare(const File& a, const File& b) const
{
    if (a.exists() && !a.isDirectory() && b.isDirectory())
        return 1;
    if (b.exists() && !b.isDirectory() && a.isDirectory())
        return -1;
    return sign(a.getFileName(true).toLowerCase().toStdString().compare(
        b.getFileName(true).toLowerCase().toStdString()));
}

bool File::CaseInsensitiveTypeAndNameComparator::equals(const File& a, const File& b) const
{
    // Equal here means the same rank and name, not the same path: files "/a/x" and "/b/X" are
    // equal.
    return compare(a, b) == 0;
}

// Given a file, iterates the folder that contains it.
FileIterator::FileIterator(const File& file)
    : directory(file.existsAsDirectory() ? file : file.getParentDirectory())
{
    if (directory.isNull())
        return;
    std::string path = directory.getFullPath().toStdString();
    if (path.empty() || path.back() != '/')
        path += "/";
    handle = ::opendir(path.c_str());
    // Fetches the first entry at once, so hasNextEntry is settled before next() is called. A
    // folder that could not be opened leaves handle null and gives an empty iteration.
    readAhead();
}

FileIterator::FileIterator(FileIterator&& other) noexcept
    : directory(other.directory), handle(other.handle), hasNextEntry(other.hasNextEntry),
      nextPath(other.nextPath)
{
    // The handle now belongs to the new object; clearing it keeps the source's destructor from
    // closing it too, and the source's next() then returns File::null.
    other.handle = nullptr;
    other.hasNextEntry = false;
}

FileIterator::~FileIterator()
{
    if (handle != nullptr)
        ::closedir(handle);
}

void FileIterator::readAhead()
{
    hasNextEntry = false;
    if (handle == nullptr)
        return;
    // Entries come in the order the file system gives, including "." and "..", which callers can
    // recognise with isReferenceToFolder.
    if (const dirent* entry = ::readdir(handle))
    {
        std::string path = directory.getFullPath().toStdString();
        if (path.empty() || path.back() != '/')
            path += "/";
        nextPath = String(path + entry->d_name);
        hasNextEntry = true;
        return;
    }
    ::closedir(handle);
    // Closed as soon as the entries run out; the null keeps the destructor from closing it a
    // second time.
    handle = nullptr;
}

File FileIterator::next()
{
    if (!hasNextEntry)
        return File::null;
    // Built before readAhead, which replaces nextPath. The entry is already joined to the folder's
    // full path and needs no resolving.
    const File result(nextPath, File::RawPath{});
    readAhead();
    return result;
}

} // namespace Pyravin
