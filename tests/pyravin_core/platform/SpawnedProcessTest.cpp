// A program started without fork(): its arguments, folder, environment and output as asked for, its exit
// status after reaping, a kill, and the executables found along PATH.

#include "pyravin_core/platform/SpawnedProcess.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

using Pyravin::SpawnedProcess;

TEST(SpawnedProcess, RunsTheCommandAsAskedAndIsReapedWithItsStatus)
{
    // A new folder serves as the child's working directory, so the path printed by pwd shows that
    // the option took effect.
    const PyravinTest::TempFolder folder;
    struct Case
    {
        const char* what;
        std::vector<std::string> command;
        bool succeeds;
        std::string output;
    };
    // The shell prints its folder, a variable of the changed environment, its argument and its standard
    // input.
    const std::string script = "pwd; printf '%s|%s\\n' \"$SPAWNED_VALUE\" \"$1\"; cat; exit $2";
    // The "sh" after the script becomes $0, the next argument $1 and the last one the exit status
    // $2. The quote, semicolon and $(id) come back unchanged because no shell parses them on the
    // way. cat adds nothing to the expected output, so the child's standard input has to be at its
    // end.
    const Case cases[] = {
        {"arguments kept as they are",
         {"sh", "-c", script, "sh", "a b;'c $(id)", "0"},
         true,
         folder.path().string() + "\nx y|a b;'c $(id)\n"},
        {"a failure status",
         {"/bin/sh", "-c", script, "sh", "", "3"},
         false,
         folder.path().string() + "\nx y|\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SpawnedProcess child;
        SpawnedProcess::Options options;
        options.workingDirectory = folder.path().string();
        options.environmentChanges = {"SPAWNED_VALUE=x y"};
        options.captureOutput = true;
        ASSERT_TRUE(child.start(c.command, options));
        // Kept now, because id() returns -1 once the child has been reaped.
        const pid_t pid = child.id();
        EXPECT_GT(pid, 0);
        // Read before reaping: a child blocked on writing its output would never exit, and the
        // waiting reap would not return.
        EXPECT_EQ(child.readAllOutput(), c.output);
        EXPECT_TRUE(child.reap(true));
        EXPECT_EQ(child.exitedSuccessfully(), c.succeeds);
        EXPECT_EQ(child.id(), -1);
        // An ended child keeps its /proc entry until its parent waits for it, so the missing entry
        // shows that reap() did so.
        EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid))) << "left behind as a zombie";
    }

    SpawnedProcess missing;
    // start() itself reports a program that cannot be run, and an empty command too.
    EXPECT_FALSE(missing.start({folder.file("no-such-program")}));
    EXPECT_FALSE(missing.start({}));
    EXPECT_TRUE(missing.reap(false)) << "nothing to reap";

    SpawnedProcess sleeper;
    ASSERT_TRUE(sleeper.start({"sleep", "60"}));
    // reap(false) does not wait and returns false while the child runs. After the kill, reap(true)
    // waits for the end, and death by a signal does not count as success.
    EXPECT_FALSE(sleeper.reap(false));
    sleeper.kill();
    EXPECT_TRUE(sleeper.reap(true));
    EXPECT_FALSE(sleeper.exitedSuccessfully());
}

TEST(SpawnedProcess, FindsExecutablesAlongPathWithoutRunningAnything)
{
    const PyravinTest::TempFolder first, second;
    // A stream creates files without execute permission, so the mode is set afterwards.
    const auto write = [](const std::string& path, mode_t mode)
    {
        std::ofstream(path) << "#!/bin/sh\n";
        ::chmod(path.c_str(), mode);
    };
    write(first.file("helper"), 0644); // not executable: passed over
    write(second.file("helper"), 0755);
    // Folders usually carry execute permission as well, so checking that alone would wrongly
    // accept this one.
    std::filesystem::create_directory(first.file("folder-helper"));

    // Copied into a string, since setenv() may invalidate the pointer from getenv(). PATH belongs
    // to the whole process and has to be put back for later tests.
    const std::string savedPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", (first.path().string() + ":" + second.path().string()).c_str(), 1);
    EXPECT_EQ(SpawnedProcess::findOnPath("helper"), second.file("helper"));
    EXPECT_EQ(SpawnedProcess::findOnPath("folder-helper"), "");
    EXPECT_EQ(SpawnedProcess::findOnPath("missing"), "");
    EXPECT_EQ(SpawnedProcess::findOnPath(second.file("helper")), "") << "a path is no name";
    ::setenv("PATH", savedPath.c_str(), 1);
}
