#include "integrations/quenlo/utils/InstanceLock.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace
{
/** The variable's value for ScopedEnvironmentVariable: none (unset) for null. */
std::optional<std::string> valueOf(const char* text)
{
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}
} // namespace

// Each user's instance is alone among that user's instances only: the lock lies in the user's data folder
// whatever runtime folder the session names, a second take is refused in words, and the lock ends with its
// holder.
TEST(InstanceLock, OnePerUserFolderRefusedInWordsAndReleasedWithItsHolder)
{
    PyravinTest::TempFolder folder;
    const std::string runtime = folder.file("runtime");
    const std::string shared = folder.file("shared");
    const std::string data = folder.file("data");
    std::filesystem::create_directory(runtime);
    std::filesystem::create_directory(shared);
    ::chmod(runtime.c_str(), 0700);
    ::chmod(shared.c_str(), 0777);

    struct Case
    {
        const char* name;
        const char* runtimeFolder; // XDG_RUNTIME_DIR, or null
    };
    const Case cases[] = {
        {"runtime folder of the user's own", runtime.c_str()}, {"no runtime folder", nullptr},
        {"a runtime folder others may write", shared.c_str()}, {"a relative runtime folder", "relative/run"},
        {"a missing runtime folder", "/nonexistent-runtime"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ScopedEnvironmentVariable environment("XDG_RUNTIME_DIR", valueOf(c.runtimeFolder));
        {
            const Pyravin::FileLock first(Pyravin::FileLock::Kind::userFile, data + "/marrowind.lock");
            ASSERT_TRUE(first.isHeld()) << InstanceLock::refusal(first);
            EXPECT_EQ(first.getPath(), data + "/marrowind.lock");
            struct stat info = {};
            ASSERT_EQ(::stat(first.getPath().c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0600u);

            const Pyravin::FileLock second(Pyravin::FileLock::Kind::userFile, data + "/marrowind.lock");
            EXPECT_FALSE(second.isHeld());
            EXPECT_NE(InstanceLock::refusal(second).find("Another instance is already running for this user"),
                      std::string::npos)
                << InstanceLock::refusal(second);

            // Another user's lock lies in another folder and holds nothing here.
            const Pyravin::FileLock otherUser(Pyravin::FileLock::Kind::userFile,
                                              folder.file("other-user-data") + "/marrowind.lock");
            EXPECT_TRUE(otherUser.isHeld());
        }
        const Pyravin::FileLock again(Pyravin::FileLock::Kind::userFile, data + "/marrowind.lock");
        EXPECT_TRUE(again.isHeld()) << "the lock ends with its holder";
    }

    // A link planted at the lock's name is not followed.
    const ScopedEnvironmentVariable environment("XDG_RUNTIME_DIR", std::nullopt);
    const std::string linked = folder.file("linked");
    std::filesystem::create_directory(linked);
    std::filesystem::create_symlink(folder.file("victim"), linked + "/marrowind.lock");
    const Pyravin::FileLock planted(Pyravin::FileLock::Kind::userFile, linked + "/marrowind.lock");
    EXPECT_FALSE(planted.isHeld());
    EXPECT_NE(InstanceLock::refusal(planted).find("cannot be opened"), std::string::npos)
        << InstanceLock::refusal(planted);
    EXPECT_FALSE(std::filesystem::exists(folder.file("victim")));
}

// An instance started from a desktop session (runtime folder set) and one started from a shell without it
// work on the same files: the second used to lock a file in the other folder and ran beside the first.
TEST(InstanceLockFaults, StartsWithAndWithoutARuntimeFolderExcludeEachOther)
{
    PyravinTest::TempFolder folder;
    const std::string runtime = folder.file("runtime");
    const std::string data = folder.file("data");
    std::filesystem::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);

    struct Case
    {
        const char* name;
        const char* firstRuntimeFolder; // XDG_RUNTIME_DIR of the first start, or null
        const char* secondRuntimeFolder;
    };
    const Case cases[] = {
        {"desktop first, then a shell", runtime.c_str(), nullptr},
        {"a shell first, then the desktop", nullptr, runtime.c_str()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::optional<ScopedEnvironmentVariable> environment;
        environment.emplace("XDG_RUNTIME_DIR", valueOf(c.firstRuntimeFolder));
        const Pyravin::FileLock first(Pyravin::FileLock::Kind::userFile, data + "/marrowind.lock");
        ASSERT_TRUE(first.isHeld()) << InstanceLock::refusal(first);
        environment.reset();
        environment.emplace("XDG_RUNTIME_DIR", valueOf(c.secondRuntimeFolder));
        const Pyravin::FileLock second(Pyravin::FileLock::Kind::userFile, data + "/marrowind.lock");
        EXPECT_FALSE(second.isHeld()) << second.getPath() << " beside " << first.getPath();
        EXPECT_EQ(second.getPath(), first.getPath());
    }
}
