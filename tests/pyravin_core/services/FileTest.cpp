/*
 * Checks File on three levels: paths as plain text, files and folders on disk, and the special
 * locations that depend on the environment. The disk tests work inside a TempFolder, and the
 * location tests replace environment variables through scoped objects, so the order in which those
 * are declared matters. Placeholders such as "${documents}" tie the levels together, because
 * building a File from text resolves them through the same locations. The expected values are
 * Linux paths.
 */
#include "pyravin_core/files/File.h"
#include "pyravin_core/containers/Array.h"
#include "pyravin_core/files/FileIterator.h"

#include "FileContents.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace Pyravin;

namespace
{
// Gives a null String its own text, so that comparing with "" fails when the path is null instead
// of empty.
std::string text(const String& s)
{
    return s.isNull() ? std::string("<null String>") : s.toStdString();
}

std::string cwd()
{
    char buffer[4096];
    return getcwd(buffer, sizeof(buffer)) != nullptr ? buffer : "";
}

/** Without PYRAVIN_COMMON_DATA_DIR: the folder "share" beside the test executable's folder when there is one,
    else the system's. */
std::string defaultCommonData()
{
    // The link leads to the running binary: for /x/bin/tests the first parent_path gives /x/bin
    // and the second /x, so the folder looked for is /x/share.
    const auto beside = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "share";
    return std::filesystem::is_directory(beside) ? beside.string() : std::string("/usr/local/share");
}

/** Every location variable cleared, and the home folder moved into a temporary folder. */
struct IsolatedHome
{
    // Must stay the first member: the initialisers below use its path, and members are destroyed
    // in reverse order, so the folder outlives the variables that point into it.
    PyravinTest::TempFolder folder;
    ScopedEnvironmentVariable pyravinHome{"PYRAVIN_HOME", folder.path().string()};
    // Differs from PYRAVIN_HOME on purpose: a lookup that took HOME first would return a path with
    // this name in it and fail the comparison.
    ScopedEnvironmentVariable home{"HOME", folder.path().string() + "/unused-real-home"};
    // From here on the variables are unset, because a value inherited from the user's session
    // would replace the locations expected below the home folder.
    ScopedEnvironmentVariable documents{"PYRAVIN_DOCUMENTS_DIR", std::nullopt};
    ScopedEnvironmentVariable userData{"PYRAVIN_USER_DATA_DIR", std::nullopt};
    ScopedEnvironmentVariable commonData{"PYRAVIN_COMMON_DATA_DIR", std::nullopt};
    ScopedEnvironmentVariable shared{"PYRAVIN_SHARED_DIR", std::nullopt};
    ScopedEnvironmentVariable cache{"PYRAVIN_CACHE_DIR", std::nullopt};
    ScopedEnvironmentVariable xdgDocuments{"XDG_DOCUMENTS_DIR", std::nullopt};
    ScopedEnvironmentVariable xdgConfig{"XDG_CONFIG_HOME", std::nullopt};
    ScopedEnvironmentVariable xdgData{"XDG_DATA_HOME", std::nullopt};
    ScopedEnvironmentVariable xdgCache{"XDG_CACHE_HOME", std::nullopt};
};
} // namespace

TEST(File, NullAndEmptyPaths)
{
    const File defaulted;
    EXPECT_TRUE(defaulted.getFullPath().isNull());
    EXPECT_TRUE(File::null.getFullPath().isNull());
    EXPECT_EQ(text(defaulted.getFileName(true)), "<null>");
    EXPECT_FALSE(defaulted.exists());
    // A null File equals nothing, not even itself, so == cannot be used to test for null; ask
    // getFullPath().isNull() instead.
    EXPECT_FALSE(File::null == File::null);
    EXPECT_FALSE(defaulted == File::null);

    // An empty path is a state of its own: not null, and its file name is "" where a null File
    // answers "<null>".
    const File empty{String("")};
    EXPECT_FALSE(empty.getFullPath().isNull());
    EXPECT_TRUE(empty.getFullPath().isEmpty());
    EXPECT_EQ(text(empty.getFileName(true)), "");
    EXPECT_FALSE(empty.exists());
    EXPECT_EQ(text(File::separatorString), "/");
}

TEST(File, PathsAreMadeAbsolute)
{
    // Needed because "~" and "${documents}" are resolved through the environment.
    IsolatedHome isolated;
    const std::string home = isolated.folder.path().string();
    struct Case
    {
        std::string input;
        std::string expected;
    };
    // A placeholder counts only at the start, so "x/${documents}" stays literal below the working
    // directory. Trailing slashes go, except for the root itself. "~name" is looked up as a user:
    // root gives /root, while an unknown name leaves the text as it was, not even made absolute.
    const Case cases[] = {
        {"~", home},
        {"~/Music/", home + "/Music"},
        {"/", "/"},
        {"/a/b///", "/a/b"},
        {"a/b", cwd() + "/a/b"},
        {"${documents}/x", home + "/Documents/x"},
        {"x/${documents}", cwd() + "/x/${documents}"},
        {"${home}", home},
        {"~root/x", "/root/x"},
        {"~no-such-user-here/x", "~no-such-user-here/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(File(String(c.input)).getFullPath()), c.expected) << c.input;
}

TEST(File, NamesExtensionsAndParents)
{
    struct Case
    {
        const char* path;
        const char* nameWithExtension;
        const char* nameWithoutExtension;
        const char* extensionWithDot;
        const char* parent;
    };
    // The extension starts at the last dot of the name, so the dot in the folder "/a.b" does not
    // count. ".hidden" is name and extension at once and is not cut down to nothing. Paths are
    // split as text: the parent of "/a/b/.." is "/a/b", although the path refers to "/a". The root
    // is its own parent.
    const Case cases[] = {
        {"/a/archive.tar.gz", "archive.tar.gz", "archive.tar", ".gz", "/a"},
        {"/a.b/c", "c", "c", "", "/a.b"},
        {"/a/.hidden", ".hidden", ".hidden", ".hidden", "/a"},
        {"/a", "a", "a", "", "/"},
        {"/", "", "", "", "/"},
        {"/a/b/..", "..", "..", ".", "/a/b"},
    };
    for (const Case& c : cases)
    {
        const File f{String(c.path)};
        EXPECT_EQ(text(f.getFileName(true)), c.nameWithExtension) << c.path;
        EXPECT_EQ(text(f.getFileName(false)), c.nameWithoutExtension) << c.path;
        EXPECT_EQ(text(f.getFileExtension(true)), c.extensionWithDot) << c.path;
        EXPECT_EQ(text(f.getParentDirectory().getFullPath()), c.parent) << c.path;
    }
    EXPECT_EQ(text(File(String("/a/archive.tar.gz")).getFileExtension(false)), "gz");
    EXPECT_TRUE(File(String("/a/b/..")).isReferenceToParentFolder());
    EXPECT_TRUE(File(String("/a/b/.")).isReferenceToCurrentFolder());
    // Only "." and ".." are references; three dots make an ordinary name.
    EXPECT_FALSE(File(String("/a/b/...")).isReferenceToFolder());
}

TEST(File, ChildPaths)
{
    const File base{String("/a/b")};
    struct Case
    {
        const char* relative;
        const char* expected;
    };
    // Leading "." and ".." steps are resolved as text, and climbing stops at the root: three steps
    // up from the two levels of "/a/b" still give "/". An absolute argument replaces the base
    // altogether, so this method does not keep the result below it; getCheckedChildFile does.
    const Case cases[] = {
        {"../x", "/a/x"},
        {"./x", "/a/b/x"},
        {"..", "/a"},
        {"...", "/a/b/..."},
        {"../../..", "/"},
        {"x/y/", "/a/b/x/y"},
        {"/etc/passwd", "/etc/passwd"},
        {"", "/a/b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(base.getChildFile(String(c.relative)).getFullPath()), c.expected) << c.relative;
    // The root already ends in a slash, so none may be added: "/x", not "//x".
    EXPECT_EQ(text(File(String("/")).getChildFile(String("x")).getFullPath()), "/x");
}

TEST(File, CheckedChildNamesStayInsideTheirFolder)
{
    IsolatedHome isolated;
    const File base{String("/banks")};
    struct Case
    {
        const char* name;
        const char* expected; // null when refused
    };
    // Dots inside a name are harmless to the check; a ".." step is refused even in "sub/..", which
    // would only lead back to the base. Absolute and "~" names are refused because they would
    // replace the base, and "" and "." because they name the folder itself and no child.
    const Case cases[] = {
        {"Default.bank", "/banks/Default.bank"},
        {"sub/dir/file", "/banks/sub/dir/file"},
        {"./x", "/banks/x"},
        {"name..with..dots", "/banks/name..with..dots"},
        {"..", nullptr},
        {"../escape", nullptr},
        {"sub/../../escape", nullptr},
        {"sub/..", nullptr},
        {"/etc/passwd", nullptr},
        {"~", nullptr},
        {"~/x", nullptr},
        {"", nullptr},
        {".", nullptr},
    };
    for (const Case& c : cases)
    {
        // A preset value shows that a refusal leaves the output parameter untouched.
        File child{String("/unchanged")};
        const Result r = base.getCheckedChildFile(String(c.name), child);
        EXPECT_EQ(r.success, c.expected != nullptr) << c.name;
        EXPECT_EQ(text(child.getFullPath()), c.expected != nullptr ? c.expected : "/unchanged") << c.name;
        if (!r.success)
        {
            EXPECT_FALSE(r.message.isNullOrEmpty()) << c.name;
        }
    }
}

TEST(File, CreateDirectoryCreateAndRemove)
{
    PyravinTest::TempFolder folder;
    const File nested{String(folder / "one/two/three")};
    // Missing parents are created too: neither "one" nor "two" exists yet.
    Result r = nested.createDirectory();
    EXPECT_TRUE(r.success) << text(r.message);
    EXPECT_TRUE(nested.existsAsDirectory());
    // Repeating the call is a success; only the message tells that the folder was already there.
    r = nested.createDirectory();
    EXPECT_TRUE(r.success);
    EXPECT_EQ(text(r.message), "Directory already exists");

    // The folder "deep" does not exist either, so create has to make the parent before the file.
    const File file = nested.getChildFile(String("deep/new.txt"));
    r = file.create();
    EXPECT_TRUE(r.success) << text(r.message);
    EXPECT_TRUE(file.existsAsFile());
    EXPECT_FALSE(file.isDirectory());

    writeFile(folder / "kept.txt", "content");
    const File kept{String(folder / "kept.txt")};
    // Creating a file that exists must not truncate it, hence the content is read back below.
    r = kept.create();
    EXPECT_TRUE(r.success);
    EXPECT_EQ(text(r.message), "File already exists");
    std::ifstream in(folder / "kept.txt");
    std::string content;
    in >> content;
    EXPECT_EQ(content, "content");

    r = kept.getChildFile(String("x")).createDirectory();
    EXPECT_FALSE(r.success); // mkdir below a file fails with the system's text
    EXPECT_FALSE(r.message.isNullOrEmpty());

    // Removing something that is not there counts as success.
    r = File(String(folder / "missing")).remove();
    EXPECT_TRUE(r.success);
    EXPECT_EQ(text(r.message), "OK");
    // "one" still contains "two", and remove does not descend into folders. Unlike a failed
    // createDirectory, this failure carries a null message, so callers must not rely on a text.
    r = File(String(folder / "one")).remove();
    EXPECT_FALSE(r.success);
    EXPECT_TRUE(r.message.isNull());
    r = kept.remove();
    EXPECT_TRUE(r.success);
    EXPECT_FALSE(kept.exists());
    r = File(String("/")).createDirectory();
    EXPECT_TRUE(r.success);
    EXPECT_EQ(text(r.message), "Directory already exists");
}

TEST(File, IteratorAndComparator)
{
    PyravinTest::TempFolder folder;
    writeFile(folder / "b.txt", "b");
    writeFile(folder / "a.txt", "a");
    const File directory{String(folder.path().string())};

    int count = 0, references = 0;
    for (FileIterator it = directory.iterator(); it.hasNext();)
    {
        const File f = it.next();
        ++count;
        references += f.isReferenceToFolder() ? 1 : 0;
    }
    // The two files plus "." and "..", which the iterator returns as well. Only counts are
    // compared because the system lists entries in no fixed order.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(references, 2);
    FileIterator done(File(String(folder / "a.txt"))); // a file lists its folder
    while (done.hasNext())
        done.next();
    // Calling next past the end is allowed and returns a null File.
    EXPECT_TRUE(done.next().getFullPath().isNull());

    // Made only now, since the count above expects four entries.
    ASSERT_TRUE(File(String(folder / "A")).createDirectory().success);
    Array<File> files;
    files.add(File(String(folder / "b.txt")));
    files.add(File(String(folder / "A")));
    files.add(File(String(folder / "a.txt")));
    // The range is given by its first and last index, 0 and 2 here, not by a size.
    files.sort(Singleton<File::CaseInsensitiveTypeAndNameComparator>::getInstance(), 0, files.size() - 1,
               true);
    EXPECT_EQ(text(files[0].getFileName(true)), "A");
    EXPECT_EQ(text(files[1].getFileName(true)), "a.txt");
    EXPECT_EQ(text(files[2].getFileName(true)), "b.txt");

    const auto& comparator = File::CaseInsensitiveTypeAndNameComparator::getInstance();
    // Names that differ only in case compare as equal, though on a case-sensitive file system
    // "A.TXT" does not exist.
    EXPECT_TRUE(comparator.equals(File(String(folder / "A.TXT")), File(String(folder / "a.txt"))));
    EXPECT_FALSE(comparator.equals(File(String(folder / "a.txt")), File(String(folder / "A"))));
}

TEST(File, LinuxLocationsResolveBelowTheHomeFolder)
{
    IsolatedHome isolated;
    const std::string home = isolated.folder.path().string();
    struct Case
    {
        File::SpecialLocation::Value location;
        std::string expected;
    };
    const Case cases[] = {
        {File::SpecialLocation::home, home},
        {File::SpecialLocation::documents, home + "/Documents"},
        {File::SpecialLocation::desktop, home + "/Desktop"},
        {File::SpecialLocation::music, home + "/Music"},
        {File::SpecialLocation::videos, home + "/Videos"},
        {File::SpecialLocation::pictures, home + "/Pictures"},
        {File::SpecialLocation::userApplicationData, home + "/.config"},
        {File::SpecialLocation::commonApplicationData, defaultCommonData()},
        {File::SpecialLocation::sharedFolder, home + "/.local/share"},
        {File::SpecialLocation::programs, "/usr/bin"},
        {File::SpecialLocation::currentWorkingDirectory, cwd()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(File::getSpecialLocation(c.location).getFullPath()), c.expected) << c.location;

    // While the home folder is moved, the XDG variables (which point into the real home) are ignored.
    ScopedEnvironmentVariable xdg("XDG_DOCUMENTS_DIR", std::string("/real/home/Documents"));
    EXPECT_EQ(text(File::getSpecialLocation(File::SpecialLocation::documents).getFullPath()),
              home + "/Documents");

    const File temp = File::getSpecialLocation(File::SpecialLocation::temp);
    // The last part is the name of the running executable, kept apart below the shared cache
    // folder.
    EXPECT_EQ(text(temp.getFullPath()), home + "/.cache/pyravin_core_tests");
    // The lookup itself creates the folder: the home folder is new and nothing else in this test
    // makes it.
    EXPECT_TRUE(temp.existsAsDirectory());

    const File executable = File::getSpecialLocation(File::SpecialLocation::currentExecutableFile);
    // Compared literally, so renaming the test program means changing this line and the expected
    // temp folders.
    EXPECT_EQ(text(executable.getFileName(true)), "pyravin_core_tests");
    EXPECT_TRUE(executable.existsAsFile());
    // In a standalone program the host, the application and the executable are one and the same
    // file.
    EXPECT_TRUE(File::getSpecialLocation(File::SpecialLocation::hostApplicationPath) == executable);
    EXPECT_TRUE(File::getSpecialLocation(File::SpecialLocation::currentApplicationFile) == executable);
    // Values outside the enumeration give a null File. -1 matters most, because fromSymbol returns
    // it for an unknown symbol.
    EXPECT_TRUE(
        File::getSpecialLocation(static_cast<File::SpecialLocation::Value>(-1)).getFullPath().isNull());
    EXPECT_TRUE(
        File::getSpecialLocation(static_cast<File::SpecialLocation::Value>(16)).getFullPath().isNull());
}

TEST(File, LinuxLocationsFollowTheirOverrides)
{
    // Comes first so that it clears the variables before the overrides below are set, and is
    // destroyed after them.
    IsolatedHome isolated;
    const std::string base = isolated.folder.path().string();
    ScopedEnvironmentVariable documents("PYRAVIN_DOCUMENTS_DIR", base + "/docs");
    ScopedEnvironmentVariable userData("PYRAVIN_USER_DATA_DIR", base + "/user");
    // The trailing slash is there to be dropped: the expected path ends in "/common".
    ScopedEnvironmentVariable commonData("PYRAVIN_COMMON_DATA_DIR", base + "/common/");
    ScopedEnvironmentVariable shared("PYRAVIN_SHARED_DIR", base + "/shared");
    ScopedEnvironmentVariable cache("PYRAVIN_CACHE_DIR", base + "/cache");
    struct Case
    {
        File::SpecialLocation::Value location;
        std::string expected;
    };
    // An override replaces the whole location, except for temp, where the executable's name is
    // still appended to the cache folder.
    const Case cases[] = {
        {File::SpecialLocation::documents, base + "/docs"},
        {File::SpecialLocation::userApplicationData, base + "/user"},
        {File::SpecialLocation::commonApplicationData, base + "/common"},
        {File::SpecialLocation::sharedFolder, base + "/shared"},
        {File::SpecialLocation::temp, base + "/cache/pyravin_core_tests"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(File::getSpecialLocation(c.location).getFullPath()), c.expected) << c.location;
    // The placeholder goes through the same lookup, so an override also moves paths that are
    // written with it.
    EXPECT_EQ(text(File(String("${common_application_data}/QVN/Veloria/Marrowind")).getFullPath()),
              base + "/common/QVN/Veloria/Marrowind");
}

TEST(File, LinuxLocationsFollowXdgWithoutAMovedHome)
{
    PyravinTest::TempFolder folder;
    // Has to be unset, because the XDG variables are ignored while this one moves the home folder.
    ScopedEnvironmentVariable pyravinHome("PYRAVIN_HOME", std::nullopt);
    ScopedEnvironmentVariable home("HOME", folder.path().string());
    ScopedEnvironmentVariable documents("PYRAVIN_DOCUMENTS_DIR", std::nullopt);
    ScopedEnvironmentVariable userData("PYRAVIN_USER_DATA_DIR", std::nullopt);
    ScopedEnvironmentVariable shared("PYRAVIN_SHARED_DIR", std::nullopt);
    ScopedEnvironmentVariable xdgDocuments("XDG_DOCUMENTS_DIR", folder / "Dokumente");
    ScopedEnvironmentVariable xdgConfig("XDG_CONFIG_HOME", folder / "cfg");
    // Left unset to show the fallback beside the two that are set: the shared folder becomes
    // ".local/share" below HOME.
    ScopedEnvironmentVariable xdgData("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(text(File::getSpecialLocation(File::SpecialLocation::home).getFullPath()),
              folder.path().string());
    EXPECT_EQ(text(File::getSpecialLocation(File::SpecialLocation::documents).getFullPath()),
              folder / "Dokumente");
    EXPECT_EQ(text(File::getSpecialLocation(File::SpecialLocation::userApplicationData).getFullPath()),
              folder / "cfg");
    EXPECT_EQ(text(File::getSpecialLocation(File::SpecialLocation::sharedFolder).getFullPath()),
              folder / ".local/share");
    EXPECT_EQ(text(File(String("~/x")).getFullPath()), folder / "x");
}

TEST(File, PlaceholderSymbols)
{
    EXPECT_EQ(File::SpecialLocation::fromSymbol(String("${documents}")), File::SpecialLocation::documents);
    EXPECT_EQ(File::SpecialLocation::fromSymbol(String("${host_application_path}")),
              File::SpecialLocation::hostApplicationPath);
    // Symbols match exactly, case included, and an unknown one gives -1. The cast is there because
    // -1 is compared as a plain number.
    EXPECT_EQ(static_cast<int>(File::SpecialLocation::fromSymbol(String("${Documents}"))), -1);
    EXPECT_EQ(static_cast<int>(File::SpecialLocation::fromSymbol(String("${shared}"))), -1);
}
