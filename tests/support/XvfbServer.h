#pragma once

// A private virtual X server for programs that paint the window without a desktop of their own (the GUI
// tests, the manual's pictures): Xvfb picks a free display itself and reports it through -displayfd, so that
// parallel processes never collide.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace PyravinTest
{

/** A bare X server has none of the window-manager atoms that JUCE looks up without creating them, and an
    atom of 0 in a window property is a fatal X error: create them once, before JUCE connects. The server
    runs with -noreset, so they outlive this client. */
inline void internWindowManagerAtoms(const std::string& display)
{
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr)
        return;
    using OpenDisplay = void* (*)(const char*);
    using InternAtom = unsigned long (*)(void*, const char*, int);
    using CloseDisplay = int (*)(void*);
    auto open = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
    auto intern = reinterpret_cast<InternAtom>(dlsym(x11, "XInternAtom"));
    auto close = reinterpret_cast<CloseDisplay>(dlsym(x11, "XCloseDisplay"));
    if (open != nullptr && intern != nullptr && close != nullptr)
        if (void* connection = open(display.c_str()))
        {
            for (const char* name :
                 {"KWM_WIN_DECORATION", "WM_CHANGE_STATE", "WM_DELETE_WINDOW", "WM_PROTOCOLS", "WM_STATE",
                  "WM_TAKE_FOCUS", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_MOTIF_WM_HINTS",
                  "_NET_FRAME_EXTENTS", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_PING", "_NET_WM_STATE",
                  "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE",
                  "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WORKAREA", "_WIN_HINTS"})
                intern(connection, name, 0);
            close(connection);
        }
    dlclose(x11);
}

class XvfbServer
{
public:
    XvfbServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid = fork();
        if (pid == 0)
        {
            close(fds[0]);
            const int devNull = open("/dev/null", O_RDWR);
            dup2(devNull, 1);
            dup2(devNull, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten",
                   "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (pid > 0 && !number.empty())
        {
            display = ":" + number;
            internWindowManagerAtoms(display);
        }
    }

    /** The server notes a SIGTERM and quits when its main loop next wakes; one that lands just before it
        goes to sleep is only seen at its next timer, minutes later. So the signal is sent again until the
        server has gone, and a server still there after terminateMillis is killed. */
    ~XvfbServer()
    {
        if (pid <= 0)
            return;
        for (int waited = 0; waited < terminateMillis; waited += retryMillis)
        {
            kill(pid, SIGTERM);
            usleep(retryMillis * 1000);
            if (waitpid(pid, nullptr, WNOHANG) == pid)
                return;
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }

    const std::string& getDisplay() const { return display; }

private:
    static constexpr int retryMillis = 50;
    static constexpr int terminateMillis = 10000;

    pid_t pid = -1;
    std::string display;
};

} // namespace PyravinTest
