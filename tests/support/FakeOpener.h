#pragma once

// A stand-in for the desktop's opener: for the object's lifetime PATH holds only a folder whose xdg-open is a
// script that writes its process id and its argument to files and ends with the given status (or, for a
// missing opener, a folder without one).

#include "TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace PyravinTest
{

class FakeOpener
{
public:
    /** exitStatus empty: no opener on PATH at all. */
    explicit FakeOpener(std::optional<int> exitStatus)
    {
        if (const char* path = std::getenv("PATH"))
            savedPath = path;
        if (exitStatus)
        {
            const std::string script = folder.file("xdg-open");
            std::ofstream(script) << "#!/bin/sh\n"
                                  << "echo $$ > '" << folder.file("pid") << "'\n"
                                  << "printf '%s' \"$1\" > '" << folder.file("argument") << "'\n"
                                  << "exit " << *exitStatus << "\n";
            ::chmod(script.c_str(), 0755);
        }
        ::setenv("PATH", folder.path().c_str(), 1);
    }

    ~FakeOpener() { ::setenv("PATH", savedPath.c_str(), 1); }

    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    /** The process id the opener ran as; 0 when it never ran. */
    int processId() const
    {
        int pid = 0;
        std::ifstream(folder.file("pid")) >> pid;
        return pid;
    }

    /** The argument it was given. */
    std::string argument() const
    {
        std::ifstream in(folder.file("argument"));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    /** Whether a process of that id still exists (running, or ended and not reaped: a zombie). */
    static bool processExists(int pid)
    {
        return pid > 0 && std::filesystem::exists("/proc/" + std::to_string(pid));
    }

private:
    TempFolder folder;
    std::string savedPath;
};

} // namespace PyravinTest
