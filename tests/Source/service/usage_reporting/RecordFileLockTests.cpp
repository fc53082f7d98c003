/*
 * Tests the record lock that reports its outcome through isHeld and getRefusal instead of
 * throwing. Record locks belong to a process, so a second one taken in the same process would not
 * conflict; the other holder is therefore a forked child, which signals through a pipe once it has
 * the lock. The tests cover the lock file's mode and removal, the waiting, and the two reasons for
 * a refusal.
 */
#include "pyravin_core/files/RecordFileLock.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;
using Pyravin::RecordFileLock;

/** The lock the usage database's opening holds: a record lock on "<database>.qvnlock", tried every 100 ms. */
bool lockBeside(const std::string& guarded, int timeoutMs, RecordFileLock::Refusal* refusal = nullptr)
{
    // The lock lasts only for this call: a result of true means that it was obtained and has
    // already been released again.
    const RecordFileLock lock(guarded + ".qvnlock", timeoutMs, 100);
    if (refusal != nullptr)
        *refusal = lock.getRefusal();
    return lock.isHeld();
}

/** A second process that holds the lock on guarded for holdMs, then exits; returns once it holds it. */
pid_t holdLockInChild(const std::string& guarded, int holdMs)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(ready[0]);
        {
            // The block ends before _exit, which would skip the destructor and leave the lock file
            // in place.
            const RecordFileLock lock(guarded + ".qvnlock");
            // The child leaves without writing its byte. Its end of the pipe closes with it, so
            // the parent's read returns, and waitChild later yields 1.
            if (!lock.isHeld())
                ::_exit(1);
            const char byte = 1;
            (void)!::write(ready[1], &byte, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    (void)!::read(ready[0], &byte, 1);
    ::close(ready[0]);
    return child;
}

// Gives -1 for a child ended by a signal, so a check for 0 passes only after a regular end.
int waitChild(pid_t child)
{
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

TEST(RecordFileLock, IsTakenAndRemovesItsUserOnlyLockFile)
{
    PyravinTest::TempFolder folder;
    const std::string guarded = folder.file(".dbqo");
    const std::string lockFile = guarded + ".qvnlock";
    {
        const RecordFileLock guard(lockFile, 20000, 100);
        // Checked first, because a refused lock is no error here and the code would otherwise go
        // on without one.
        ASSERT_TRUE(guard.isHeld());
        struct stat info = {};
        ASSERT_EQ(::stat(lockFile.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    EXPECT_FALSE(std::filesystem::exists(lockFile));
}

TEST(RecordFileLock, LeftOverLockFileIsNoObstacle)
{
    PyravinTest::TempFolder folder;
    const std::string guarded = folder.file(".dbqo");
    std::FILE* stale = std::fopen((guarded + ".qvnlock").c_str(), "w");
    std::fclose(stale);
    // A single try has to do with a time-out of 0. What counts is the lock on the file, not that
    // the file exists.
    EXPECT_TRUE(lockBeside(guarded, 0));
    EXPECT_FALSE(std::filesystem::exists(guarded + ".qvnlock"));
}

TEST(RecordFileLock, WaitsForAnotherProcessToRelease)
{
    PyravinTest::TempFolder folder;
    const std::string guarded = folder.file(".dbqo");
    const pid_t child = holdLockInChild(guarded, 1000);
    ASSERT_GT(child, 0);
    const auto start = Clock::now();
    {
        const RecordFileLock guard(guarded + ".qvnlock", 20000, 100);
        EXPECT_TRUE(guard.isHeld());
        // Half of the child's 1000 ms, as part of them may have passed before the clock was read.
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(500));
    }
    EXPECT_EQ(waitChild(child), 0);
}

TEST(RecordFileLock, FailsWhenAnotherProcessHoldsItPastTheTimeout)
{
    PyravinTest::TempFolder folder;
    const std::string guarded = folder.file(".dbqo");
    // Held far longer than the 0 and 300 ms that the cases wait, so both meet a lock that is still
    // taken.
    const pid_t child = holdLockInChild(guarded, 5000);
    ASSERT_GT(child, 0);

    struct Case
    {
        int timeoutMs;
        std::chrono::milliseconds minimumWait;
    };
    for (const Case& c : {Case{0, std::chrono::milliseconds(0)}, Case{300, std::chrono::milliseconds(300)}})
    {
        const auto start = Clock::now();
        // Starts as none, so the expected reason can only have been set by the refused lock.
        RecordFileLock::Refusal refusal = RecordFileLock::Refusal::none;
        EXPECT_FALSE(lockBeside(guarded, c.timeoutMs, &refusal))
            << "lock taken while held elsewhere, time-out " << c.timeoutMs;
        EXPECT_EQ(refusal, RecordFileLock::Refusal::heldElsewhere);
        EXPECT_GE(Clock::now() - start, c.minimumWait);
    }
    // An exit code of 0 confirms that the child did hold the lock for its whole time.
    EXPECT_EQ(waitChild(child), 0);
}

TEST(RecordFileLock, MissingFolderFailsAfterTheTimeoutAndCreatesNothing)
{
    PyravinTest::TempFolder folder;
    const std::string guarded = folder.file("missing/.dbqo");
    RecordFileLock::Refusal refusal = RecordFileLock::Refusal::none;
    EXPECT_FALSE(lockBeside(guarded, 200, &refusal));
    // A file that cannot be opened is told apart from a lock held by another process, though
    // isHeld is false in both cases.
    EXPECT_EQ(refusal, RecordFileLock::Refusal::cannotOpen);
    EXPECT_FALSE(std::filesystem::exists(folder.file("missing")));
}
