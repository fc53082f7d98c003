#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace Pyravin
{

/** A program started beside this one without copying this process's memory map. fork() copies the page
    tables of the whole program (hundreds of MB with the models loaded) while it holds the memory map, so
    that any thread touching memory meanwhile (the audio thread with its buffers) waits for it, and after it
    every page a thread writes is copied once more. posix_spawn, which the C library carries out with a child
    that shares this process's memory until it executes the program (clone with CLONE_VM | CLONE_VFORK), has
    neither cost. Whatever the program starts while audio may run starts here: the desktop's file dialog and
    the viewer of documents and web addresses.

    The child gets /dev/null as its standard input and error, and as its standard output unless that is
    captured. An object that goes away neither kills nor waits for its child: whoever started it reaps it. */
class SpawnedProcess
{
public:
    struct Options
    {
        /** Where the child starts; empty: this process's working folder. */
        std::string workingDirectory;
        /** "NAME=value" entries that the child's environment has instead of this process's values of those
            names (or besides them). */
        std::vector<std::string> environmentChanges;
        /** Whether the child's standard output comes back through readAllOutput(). */
        bool captureOutput = false;
    };

    SpawnedProcess() = default;
    ~SpawnedProcess();
    SpawnedProcess(SpawnedProcess&& other) noexcept;
    SpawnedProcess& operator=(SpawnedProcess&& other) noexcept;
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;

    /** Starts command[0] (looked for along PATH when it holds no '/') with the rest as its arguments, as
        they are (no shell sees them). False when it could not be started. */
    bool start(const std::vector<std::string>& command, const Options& options);
    bool start(const std::vector<std::string>& command) { return start(command, Options()); }

    /** The child's process id, -1 before a start succeeded or once the child was reaped. */
    pid_t id() const noexcept { return pid; }

    /** The child's standard output, read until the child (and whatever it left the output to) closes it;
        empty unless it was captured. Blocks meanwhile. */
    std::string readAllOutput();

    /** Reaps the child once it has ended: waits for that when block is set, else only looks. True once the
        child is reaped (or there is none), its exit status then known. */
    bool reap(bool block);

    /** Whether the reaped child exited with status 0. */
    bool exitedSuccessfully() const noexcept { return succeeded; }

    /** Kills the running child (SIGKILL); it is still to be reaped. */
    void kill() noexcept;

    /** The executable file that name (holding no '/') stands for along PATH, found by looking at the folders
        (no program is run); empty when there is none. */
    static std::string findOnPath(const std::string& name);

private:
    pid_t pid = -1;
    int outputFd = -1;
    bool succeeded = false;
};

} // namespace Pyravin
