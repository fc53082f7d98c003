/*
 * Tests a lock between processes whose constructor either takes it or throws once the time-out has
 * passed, and whose destructor removes the lock file. A forked child plays the other holder. It
 * reports through a pipe when it has the lock, so the parent starts measuring only then, and the
 * parent collects it at the end to see that it ran as planned.
 */
#include "integrations/quenlo/usage_reporting/FileLockGuard.h"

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
        try
        {
            // _exit runs no destructors, so the guard is confined to the try block and gives the
            // lock back before the child ends.
            FileLockGuard guard(guarded, 0);
            const char byte = 1;
            (void)!::write(ready[1], &byte, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        }
        catch (...)
        {
            ::_exit(1);
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    // The parent's write end is closed first. If the child fails to get the lock, its exit closes
    // the last one and the read returns at once instead of waiting forever; the failure then shows
    // as exit code 1.
    char byte = 0;
    (void)!::read(ready[0], &byte, 1);
    ::close(ready[0]);
    return child;
}

// Returns the child's exit code, or -1 when a signal ended it. Waiting also keeps the child from
// staying behind as a zombie.
int waitChild(pid_t child)
{
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

TEST(FileLockGuard, IsTakenAndRemovesItsUserOnlyLockFile)
{
    PyravinTest::TempFolder folder;
    const std::string guarded = folder.file(".dbqo");
    const std::string lockFile = guarded + ".qvnlock";
    {
        FileLockGuard guard(guarded, 20000);
        struct stat info = {};
        ASSERT_EQ(::stat(lockFile.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    EXPECT_FALSE(std::filesystem::exists(lockFile));
}

TEST(FileLockGuard, LeftOverLockFileIsNoObstacle)
{
    PyravinTest::TempFolder folder;
    const std::string guarded = folder.file(".dbqo");
    std::FILE* stale = std::fopen((guarded + ".qvnlock").c_str(), "w");
    std::fclose(stale);
    {
        // With a time-out of 0 there is no time to wait: the mere existence of the file must not
        // count as a held lock.
        FileLockGuard guard(guarded, 0);
    }
    EXPECT_FALSE(std::filesystem::exists(guarded + ".qvnlock"));
}

TEST(FileLockGuard, WaitsForAnotherProcessToRelease)
{
    PyravinTest::TempFolder folder;
    const std::string guarded = folder.file(".dbqo");
    const pid_t child = holdLockInChild(guarded, 1000);
    ASSERT_GT(child, 0);
    const auto start = Clock::now();
    {
        FileLockGuard guard(guarded, 20000);
        // The child holds the lock for 1000 ms from before the clock started; asking for half of
        // it leaves room for a late start of the parent.
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(500));
    }
    EXPECT_EQ(waitChild(child), 0);
}

TEST(FileLockGuard, FailsWhenAnotherProcessHoldsItPastTheTimeout)
{
    PyravinTest::TempFolder folder;
    const std::string guarded = folder.file(".dbqo");
    // 5000 ms have to outlast both cases, which wait 0 and 300 ms, or the second could get the
    // lock.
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
        try
        {
            FileLockGuard guard(guarded, c.timeoutMs);
            ADD_FAILURE() << "lock taken while held elsewhere, time-out " << c.timeoutMs;
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ(error.what(), "Failed to acquire file lock");
        }
        // Only the lower bound is checked, since a busy machine may take longer.
        EXPECT_GE(Clock::now() - start, c.minimumWait);
    }
    EXPECT_EQ(waitChild(child), 0);
}

TEST(FileLockGuard, MissingFolderFailsAfterTheTimeoutAndCreatesNothing)
{
    PyravinTest::TempFolder folder;
    const std::string guarded = folder.file("missing/.dbqo");
    // A lock file that cannot be created ends in the same exception type as a held lock, and the
    // folder is not made for it.
    EXPECT_THROW(FileLockGuard(guarded, 200), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(folder.file("missing")));
}
