/*
 * Runs a Python HTTP server as a child process and talks to it through two files and a pipe. The
 * constructor writes an empty route table, spawns the script and blocks until the child prints its
 * port. From then on setRoutes() replaces the file of answers, and requests() reads back the log
 * file given to the child.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace PyravinTest
{

/** The scripted HTTP server of tests/support/quenlo_test_server.py, run with Debian's Python on 127.0.0.1
    at a port chosen at run time, in a folder of its own; stopped (by its process id) at destruction. */
class LocalHttpServer
{
public:
    explicit LocalHttpServer(const std::filesystem::path& folder)
        : mScript(folder / "server-script.json"), mLog(folder / "server-log.jsonl")
    {
        // The route file exists before the child starts, so the script finds one even if no test
        // has set routes yet.
        setRoutes(nlohmann::json::object());
        int output[2];
        if (::pipe(output) != 0)
            throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        const std::string script =
            std::string(PYRAVIN_TEST_SOURCE_DIR) + "/tests/support/quenlo_test_server.py";
        // These named strings own the characters argv points at, so they have to live until
        // posix_spawn returns.
        std::string scriptPath = mScript.string();
        std::string logPath = mLog.string();
        char python[] = "/usr/bin/python3";
        std::string scriptArg = script;
        char* argv[] = {python, scriptArg.data(), scriptPath.data(), logPath.data(), nullptr};
        const int rc = posix_spawn(&mPid, python, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(output[1]);
        if (rc != 0)
        {
            ::close(output[0]);
            throw std::runtime_error("cannot start the test server");
        }
        std::string line;
        char c = 0;
        // Reads byte by byte up to the newline. The parent has closed its own write end by now, so
        // a child that exits without printing ends the loop instead of blocking it.
        while (::read(output[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(output[0]);
        // atoi gives 0 for an empty or non-numeric line, which the check below turns into an
        // exception.
        mPort = std::atoi(line.c_str());
        if (mPort <= 0)
            throw std::runtime_error("the test server gave no port");
    }

    ~LocalHttpServer()
    {
        // The guard matters: kill(-1) would signal every process the user may signal. waitpid then
        // reaps the child, so no zombie stays.
        if (mPid > 0)
        {
            ::kill(mPid, SIGTERM);
            int status = 0;
            ::waitpid(mPid, &status, 0);
        }
    }

    // A copy would stop the same process a second time.
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int port() const { return mPort; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(mPort); }

    /** Replaces the answers: {"/path": [answer, ...]} (see the script's description). */
    void setRoutes(const nlohmann::json& routes)
    {
        // The temporary stream closes, and so flushes, at the end of its statement. The rename
        // then swaps the file in one step, so a reader sees either the old routes or the new ones,
        // never half of them.
        const auto temporary = mScript.string() + ".tmp";
        std::ofstream(temporary) << nlohmann::json{{"routes", routes}}.dump();
        std::filesystem::rename(temporary, mScript);
    }

    /** The requests received so far, oldest first. */
    std::vector<nlohmann::json> requests() const
    {
        std::vector<nlohmann::json> received;
        std::ifstream log(mLog);
        for (std::string line; std::getline(log, line);)
        {
            // The last line may be caught half written.
            auto request = nlohmann::json::parse(line, nullptr, false);
            // With exceptions turned off, a line that does not parse comes back as discarded and
            // is skipped. A log that cannot be opened gives an empty result.
            if (!request.is_discarded())
                received.push_back(std::move(request));
        }
        return received;
    }

private:
    std::filesystem::path mScript;
    std::filesystem::path mLog;
    pid_t mPid = -1;
    int mPort = 0;
};

} // namespace PyravinTest
