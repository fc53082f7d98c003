#include "integrations/quenlo/usage_reporting/ReportHandler.h"

#include "ScriptedUsageService.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <poll.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The usage storage of a whole program, in a child process, against storage that fails: the child starts the
// report handler as the program does, feeds it reports until SIGTERM, then ends it. Whatever the storage
// does, the start takes under 2 s, the end under 3 s after SIGTERM, a failure is said once, and the file is
// never deleted; only a damaged file is moved aside and replaced.

namespace
{
using Clock = std::chrono::steady_clock;

const char* const childPathVariable = "QVN_STORAGE_FAULT_DB";
const char* const childFileSizeVariable = "QVN_STORAGE_FAULT_FSIZE";
const char* const childUserVariable = "QVN_STORAGE_FAULT_UID";
const std::string key(64, 'c'); // the key of ScriptedService

long long millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::string readBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

/** A database of 3,000 finished rows, as a program leaves it. */
void writeDatabase(const std::string& path)
{
    auto storage = DbStorage::getInstance(path, key);
    DbStorage::ExclusiveTransaction transaction(*storage);
    for (int i = 0; i < 3000; ++i)
    {
        LocalDbReport row;
        row.mUserEmail = "me@x.org";
        row.mPackName = "pack " + std::to_string(i);
        row.mTotalUsec = 2000000;
        row.mSamplerate = 48000;
        row.mEntryState = LocalDbReport::finished;
        storage->insertReport(row);
    }
}

/** A second program's connection to the database, holding an exclusive transaction while it lives. */
class ExclusiveHolder
{
public:
    explicit ExclusiveHolder(const std::string& path)
    {
        sqlite3_open_v2(path.c_str(), &mDb, SQLITE_OPEN_READWRITE, nullptr);
        const std::string keyText = "x'" + key + "'";
        sqlite3_key(mDb, keyText.data(), static_cast<int>(keyText.size()));
        // The program may be in the middle of a write when this connection asks: wait for it, as a second
        // program would, rather than give up at once and leave the database free.
        sqlite3_busy_timeout(mDb, 5000);
        mHeld = sqlite3_exec(mDb, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~ExclusiveHolder()
    {
        sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(mDb);
    }
    bool held() const { return mHeld; }

private:
    sqlite3* mDb = nullptr;
    bool mHeld = false;
};

struct ChildRun
{
    long long startMs = -1;
    bool storageOn = false;
    long long quitMs = -1; // from SIGTERM to the exit
    int exitStatus = -1;
    std::string output;
};

/** Runs this test program as the child with the given environment; afterStart is run once the child has
    started, then SIGTERM follows after a moment. */
ChildRun runChild(const std::vector<std::string>& environment, const std::function<void()>& afterStart)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry)
        variables.emplace_back(*entry);
    variables.insert(variables.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (auto& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=StorageFaultChild.Program";
    char* argv[] = {self.data(), filter.data(), nullptr};

    int output[2];
    EXPECT_EQ(::pipe(output), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    ChildRun run;
    if (rc != 0)
    {
        ::close(output[0]);
        ADD_FAILURE() << "cannot start the child";
        return run;
    }

    const auto readFor = [&](const std::function<bool()>& done, std::chrono::milliseconds limit)
    {
        const auto end = Clock::now() + limit;
        char buffer[4096];
        while (!done() && Clock::now() < end)
        {
            pollfd wait = {output[0], POLLIN, 0};
            if (::poll(&wait, 1, 50) <= 0)
                continue;
            const ssize_t n = ::read(output[0], buffer, sizeof(buffer));
            if (n <= 0)
                break;
            run.output.append(buffer, static_cast<size_t>(n));
        }
    };

    const auto startedLine = [&]
    {
        const auto at = run.output.find("started ");
        return at != std::string::npos && run.output.find('\n', at) != std::string::npos;
    };
    readFor(startedLine, std::chrono::seconds(30));
    if (const auto at = run.output.find("started "); at != std::string::npos)
    {
        std::istringstream line(run.output.substr(at + 8));
        std::string state;
        line >> run.startMs >> state;
        run.storageOn = state == "on";
    }
    afterStart();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const auto term = Clock::now();
    ::kill(pid, SIGTERM);
    int status = 0;
    for (;;)
    {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid)
        {
            run.quitMs = millisecondsSince(term);
            run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (millisecondsSince(term) > 30000)
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        readFor([] { return false; }, std::chrono::milliseconds(10));
    }
    readFor([] { return false; }, std::chrono::milliseconds(200));
    ::close(output[0]);
    return run;
}

size_t count(const std::string& text, const std::string& part)
{
    size_t found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

/** Gives the folder and everything in it to the user, so that a child running as that user meets the
    modes the case sets (the superuser ignores them). */
void giveTo(const std::filesystem::path& folder, uid_t user)
{
    ::chown(folder.c_str(), user, user);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        ::lchown(entry.path().c_str(), user, user);
}
} // namespace

TEST(StorageFaultChild, Program)
{
    const char* path = std::getenv(childPathVariable);
    if (path == nullptr)
        GTEST_SKIP() << "the child process of StorageFaults";

    // A full disk shows as a write error (EFBIG), as without a limit it shows as ENOSPC, not as a signal.
    std::signal(SIGXFSZ, SIG_IGN);
    if (const char* limit = std::getenv(childFileSizeVariable))
    {
        const rlimit size{static_cast<rlim_t>(std::atoll(limit)), static_cast<rlim_t>(std::atoll(limit))};
        ::setrlimit(RLIMIT_FSIZE, &size);
    }
    if (const char* user = std::getenv(childUserVariable))
    {
        const auto id = static_cast<uid_t>(std::atoi(user));
        if (::setgid(id) != 0 || ::setuid(id) != 0)
            std::_Exit(3);
    }
    // The signal waits for the feeding loop below (every thread started later inherits the blocked mask).
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &terminate, nullptr);

    const auto start = Clock::now();
    auto service = std::make_shared<PyravinTest::ScriptedService>(path);
    auto handler = ReportHandler::getInstance(service);
    std::cout << "started " << millisecondsSince(start) << (handler->isStorageOn() ? " on" : " off")
              << std::endl;

    const timespec pause{0, 5 * 1000 * 1000};
    for (uint32_t i = 0;; ++i)
    {
        // A new pack now and then opens and closes rows, so that the storage is written while it runs.
        handler->handlePluginProcReport(
            PluginProcReport{"", "pack " + std::to_string(i / 20), 48000, 4800, 1, 1000 + i});
        if (sigtimedwait(&terminate, nullptr, &pause) == SIGTERM)
            break;
    }
    const auto term = Clock::now();
    handler.reset();
    std::cout << "\nended " << millisecondsSince(term) << std::endl;
    std::_Exit(0);
}

TEST(StorageFaults, StartAndQuitAreBoundedAndOnlyDamageReplacesTheFile)
{
    const bool superuser = ::geteuid() == 0;
    const uid_t nobody = 65534;
    const std::string asNobody = std::string(childUserVariable) + "=" + std::to_string(nobody);

    struct Case
    {
        const char* name;
        /** Prepares the folder (which holds a database of 3,000 rows); returns extra environment. */
        std::function<std::vector<std::string>(const std::string& folder, const std::string& path)> prepare;
        /** Run once the child has started (a second connection taking the database). */
        std::function<std::unique_ptr<ExclusiveHolder>(const std::string& path)> afterStart;
        /** A second connection holds the database from before the start (taken after the file is read: a
            process's POSIX locks on a file end when it closes any descriptor of it). */
        bool heldFromStart;
        bool storageOn;
        bool fileUnchanged;
        const char* said; // a part of the one line that says why the reports are off; empty: none
    };
    const auto nothing = [](const std::string&) { return std::unique_ptr<ExclusiveHolder>(); };

    const Case cases[] = {
        {"sound storage", [](const std::string&, const std::string&) { return std::vector<std::string>(); },
         nothing, false, true, false, ""},
        {"cipher provider unavailable",
         [](const std::string& folder, const std::string&)
         {
             const std::string config = folder + "/../openssl-null.cnf";
             std::ofstream(config)
                 << "openssl_conf = openssl_init\n[openssl_init]\nproviders = provider_sect\n"
                    "[provider_sect]\nnull = null_sect\n[null_sect]\nactivate = 1\n";
             return std::vector<std::string>{"OPENSSL_CONF=" + config};
         },
         nothing, false, false, true, "the database cipher is not available"},
        {"read-only file",
         [&](const std::string& folder, const std::string& path)
         {
             ::chmod(path.c_str(), 0400);
             if (superuser)
                 giveTo(folder, nobody);
             return superuser ? std::vector<std::string>{asNobody} : std::vector<std::string>();
         },
         nothing, false, false, true, "not writable"},
        {"read-only folder",
         [&](const std::string& folder, const std::string&)
         {
             if (superuser)
                 giveTo(folder, nobody);
             ::chmod(folder.c_str(), 0500);
             return superuser ? std::vector<std::string>{asNobody} : std::vector<std::string>();
         },
         nothing, false, false, true, "Cannot create the lock file"},
        {"full disk",
         [](const std::string&, const std::string&)
         { return std::vector<std::string>{std::string(childFileSizeVariable) + "=4096"}; },
         // The opening reads only; the first write fails and is rolled back (page 1 may be rewritten within
         // the limit), so the rows stay, sound.
         nothing, false, true, false, "the disk"},
        {"busy from the start",
         [](const std::string&, const std::string&) { return std::vector<std::string>(); }, nothing, true,
         false, true, "another program is using the database"},
        {"busy while it writes at the end",
         [](const std::string&, const std::string&) { return std::vector<std::string>(); },
         [](const std::string& path) { return std::make_unique<ExclusiveHolder>(path); }, false, true, false,
         "another program is using the database"},
        {"damaged file",
         [](const std::string&, const std::string& path)
         {
             std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(8192, 'z');
             return std::vector<std::string>();
         },
         nothing, false, true, false, ""},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PyravinTest::TempFolder root;
        ::chmod(root.path().c_str(), 0755);
        const std::string folder = root.file("data");
        std::filesystem::create_directory(folder);
        const std::string path = folder + "/.dbqo";
        writeDatabase(path);
        const auto environment = c.prepare(folder, path);
        const std::string before = readBytes(path);
        std::unique_ptr<ExclusiveHolder> heldAtStart;
        if (c.heldFromStart)
        {
            heldAtStart = std::make_unique<ExclusiveHolder>(path);
            EXPECT_TRUE(heldAtStart->held());
        }

        std::unique_ptr<ExclusiveHolder> heldLater;
        auto environmentWithPath = environment;
        environmentWithPath.push_back(std::string(childPathVariable) + "=" + path);
        const ChildRun run = runChild(environmentWithPath,
                                      [&]
                                      {
                                          heldLater = c.afterStart(path);
                                          if (heldLater)
                                          {
                                              EXPECT_TRUE(heldLater->held()) << "the second program holds it";
                                          }
                                      });
        heldLater.reset();
        heldAtStart.reset();
        ::chmod(folder.c_str(), 0755);

        std::cout << c.name << ": start " << run.startMs << " ms, quit " << run.quitMs << " ms after SIGTERM"
                  << std::endl;
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_GE(run.startMs, 0) << run.output;
        // The program's own bounds, with room for a machine busy with other tests and sanitizers: a wait
        // that is not bounded (a busy time-out of 10 s, say) still fails.
        const int slackMs = 1500;
        EXPECT_LT(run.startMs, DbStorage::startupBoundMs + slackMs) << "start-up, ms";
        EXPECT_GE(run.quitMs, 0);
        EXPECT_LT(run.quitMs, ReportHandler::shutdownBoundMs + slackMs) << "from SIGTERM to the exit, ms";
        EXPECT_EQ(run.storageOn, c.storageOn) << run.output;
        EXPECT_TRUE(std::filesystem::exists(path)) << "the database file is never deleted";
        if (c.fileUnchanged)
        {
            EXPECT_TRUE(readBytes(path) == before) << "the file is left as it was";
        }
        const size_t offLines = count(run.output, ReportHandler::storageOffText);
        if (*c.said == 0)
        {
            EXPECT_EQ(offLines, 0u) << run.output;
        }
        else
        {
            EXPECT_EQ(offLines, 1u) << "said once\n" << run.output;
            EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        }
        if (std::string(c.name) == "damaged file")
        {
            EXPECT_EQ(readBytes(path + ".damaged"), before) << "the damaged file is kept aside";
            EXPECT_NE(readBytes(path), before);
        }
        else
        {
            EXPECT_FALSE(std::filesystem::exists(path + ".damaged"));
            // The rows of before are all there.
            auto storage = DbStorage::getInstance(path, key);
            EXPECT_GE(storage->countReports(LocalDbReport::finished, "me@x.org"), 3000);
            EXPECT_TRUE(storage->isIntegrityCheckOk());
        }
    }
}
