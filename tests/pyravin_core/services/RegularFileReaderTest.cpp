// Files named by a path: only a regular file within its cap is read, a FIFO never blocks the reader, a huge
// sparse file is refused before anything is allocated for it, and a save onto a symbolic link replaces the
// file the link leads to.

#include "pyravin_core/files/RegularFileReader.h"
#include "pyravin_core/streams/FileInputStream.h"
#include "pyravin_core/streams/FileOutputStream.h"

#include "FileContents.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Pyravin;

namespace
{
/** Seconds a child may take for work that must not block: far above what a read of a small file takes. */
constexpr unsigned blockingBoundSeconds = 10;

/** The exit code of body run in a child process that the alarm ends when it blocks (then -1). */
template <typename Body>
int exitCodeOfChild(Body&& body)
{
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::alarm(blockingBoundSeconds);
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

/** A file of the size holding no data (a hole), as a 32 GB file lying in a folder may be. */
void makeSparseFile(const std::string& path, off_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}
} // namespace

TEST(RegularFileReaderFaults, ReadsOnlyARegularFileWithinTheCap)
{
    PyravinTest::TempFolder folder;
    writeFile(folder / "small.json", "{ \"a\" : 1 }");
    ASSERT_EQ(::mkfifo((folder / "pipe.bank").c_str(), 0644), 0);
    makeSparseFile(folder / "huge.bank", off_t(32) << 30);
    std::filesystem::create_directory(folder / "folder.bank");
    std::filesystem::create_symlink(folder / "small.json", folder / "link.json");

    struct Case
    {
        std::string name;
        int64_t cap;
        std::string outcome; // "OK", or what follows the path in the failure
    };
    const Case cases[] = {
        {"small.json", 1024, "OK"},
        {"small.json", 11, "OK"},
        {"small.json", 10, " is larger than 10 bytes"},
        {"link.json", 1024, "OK"},
        {"pipe.bank", 1024, " is not a regular file"},
        {"folder.bank", 1024, " is not a regular file"},
        {"huge.bank", int64_t(64) << 20, " is larger than 67108864 bytes"},
        {"missing.bank", 1024, " does not exist"},
    };
    for (const Case& c : cases)
    {
        const String path(folder / c.name);
        const std::string expected = c.outcome == "OK" ? "OK" : folder / c.name + c.outcome;
        // In a child: a reader that blocks on the FIFO ends there instead of hanging the test.
        const int code = exitCodeOfChild(
            [&]
            {
                std::string bytes = "left over";
                const Result read = RegularFileReader::read(path, c.cap, bytes);
                const Result checked = RegularFileReader::check(path, c.cap);
                const bool contentRight = read.success ? bytes == "{ \"a\" : 1 }" : bytes.empty();
                return read.message.toStdString() == expected && checked.message.toStdString() == expected &&
                               read.success == (c.outcome == "OK") && contentRight
                           ? 0
                           : 1;
            });
        EXPECT_EQ(code, 0) << c.name << " with a cap of " << c.cap << ": expected " << expected;
    }

    String text("unchanged");
    EXPECT_FALSE(RegularFileReader::readText(File(String(folder / "huge.bank")), 1024, text).success);
    EXPECT_EQ(text.toStdString(), "unchanged");
    ASSERT_TRUE(RegularFileReader::readText(File(String(folder / "small.json")), 1024, text).success);
    EXPECT_EQ(text.toStdString(), "{ \"a\" : 1 }");
}

TEST(RegularFileReaderFaults, AFileInputStreamOnAFifoReadsNothingInsteadOfWaiting)
{
    PyravinTest::TempFolder folder;
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0644), 0);
    const int code = exitCodeOfChild(
        [&]
        {
            FileInputStream stream(File(String(folder / "pipe")));
            return stream.readEntireStreamAsString().isNullOrEmpty() ? 0 : 1;
        });
    EXPECT_EQ(code, 0) << "-1: the stream blocked on the FIFO";
}

TEST(RegularFileReaderFaults, SavingOntoASymbolicLinkReplacesItsTargetAndKeepsTheLink)
{
    PyravinTest::TempFolder folder;
    std::filesystem::create_directory(folder / "real");
    writeFile(folder / "real/Alpha.bank", "old");
    struct Case
    {
        std::string link;
        std::filesystem::path target; // as stored in the link
    };
    const Case cases[] = {
        {"absolute.bank", folder / "real/Alpha.bank"},
        {"relative.bank", "real/Alpha.bank"},
        {"chain.bank", "absolute.bank"},
    };
    for (const Case& c : cases)
    {
        std::filesystem::create_symlink(c.target, folder / c.link);
        FileOutputStream stream(File(String(folder / c.link)), 64);
        ASSERT_TRUE(stream.truncateEntireFileContent().success);
        ASSERT_TRUE(stream.write(String("new " + c.link)));
        stream.close();
        ASSERT_TRUE(stream.getStatus().success) << c.link << ": " << stream.getStatus().message.toStdString();
        EXPECT_TRUE(std::filesystem::is_symlink(folder / c.link)) << c.link << " is no longer a link";
        EXPECT_EQ(readFile(folder / "real/Alpha.bank"), "new " + c.link);
    }

    // A link to nothing yet: the save creates the file it names.
    std::filesystem::create_symlink(folder / "real/Beta.bank", folder / "dangling.bank");
    FileOutputStream stream(File(String(folder / "dangling.bank")), 64);
    ASSERT_TRUE(stream.write(String("beta")));
    stream.close();
    ASSERT_TRUE(stream.getStatus().success);
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "dangling.bank"));
    EXPECT_EQ(readFile(folder / "real/Beta.bank"), "beta");
}

// A save that replaces the whole content never copies the old one: replacing a 32 GB (sparse) global bindings
// or bank file used to copy all of it beside the file first. Content kept for appending is still copied.
TEST(FileOutputStreamFaults, ReplacingAHugeFileDoesNotCopyIt)
{
    PyravinTest::TempFolder folder;
    makeSparseFile(folder / "huge.kvmb", off_t(32) << 30);
    const int code = exitCodeOfChild(
        [&]
        {
            FileOutputStream stream(File(String(folder / "huge.kvmb")), 16384);
            if (!stream.truncateEntireFileContent().success || !stream.write(String("{ }")))
                return 1;
            stream.close();
            return stream.getStatus().success ? 0 : 2;
        });
    EXPECT_EQ(code, 0) << "-1: the old content was copied";
    EXPECT_EQ(readFile(folder / "huge.kvmb"), "{ }");

    writeFile(folder / "small.txt", "old");
    FileOutputStream appending(File(String(folder / "small.txt")), 16384);
    EXPECT_EQ(appending.getPosition(), 3);
    ASSERT_TRUE(appending.write(String(" new")));
    appending.close();
    ASSERT_TRUE(appending.getStatus().success);
    EXPECT_EQ(readFile(folder / "small.txt"), "old new");
}

// A save needs the right to write the file it replaces, not only the folder's: a 0444 file in a writable
// folder used to be renamed over and the save reported success. The save runs as an ordinary user (root
// writes whatever the mode bits say); the file, or the file a link leads to, belongs to the test's user.
TEST(FileOutputStreamFaults, AFileTheUserMayNotWriteIsNotReplaced)
{
    struct Case
    {
        const char* name;
        mode_t mode;
        bool throughLink;
        bool replaced;
    };
    const Case cases[] = {
        {"write-protected", 0444, false, false},
        {"write-protected behind a link", 0444, true, false},
        // The child is the file's owner unless the test runs as root.
        {"only its owner may write", 0644, false, ::geteuid() != 0},
        {"writable by all", 0666, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PyravinTest::TempFolder folder;
        const std::string target = folder / "Default.bank";
        writeFile(target, "old");
        ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
        const std::string saved = c.throughLink ? folder / "Link.bank" : target;
        if (c.throughLink)
            std::filesystem::create_symlink("Default.bank", saved);

        // 0: the save reported failure; 1: it reported success.
        const int code = exitCodeAsOrdinaryUser(folder,
                                                [&]
                                                {
                                                    FileOutputStream stream(File(String(saved)), 16384);
                                                    stream.truncateEntireFileContent();
                                                    stream.write(String("new"));
                                                    stream.close();
                                                    return stream.getStatus().success ? 1 : 0;
                                                });
        ASSERT_NE(code, 2) << "no ordinary user to run the save as";
        EXPECT_EQ(code, c.replaced ? 1 : 0);
        EXPECT_EQ(readFile(target), c.replaced ? "new" : "old");
        EXPECT_EQ(countEntries(folder.path().string()), c.throughLink ? 2 : 1) << "no temporary file is left";
    }
}
