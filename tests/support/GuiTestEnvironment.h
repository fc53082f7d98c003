#pragma once

// GUI tests run against a private virtual X server: the environment starts Xvfb (which picks a free display
// itself and reports it through -displayfd, so parallel test processes never collide), points DISPLAY at
// it, brings JUCE's GUI up and installs the given look-and-feel as the default. Without Xvfb on the machine
// the tests use the DISPLAY they were given.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace juce
{
// JUCE's Linux message loop step: dispatches one pending message; false when none was waiting.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace PyravinTest
{

/** Runs every message already posted to the message thread (asynchronous menus, callbacks). */
inline void dispatchPendingMessages(int rounds = 50)
{
    for (int i = 0; i < rounds; ++i)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            return;
}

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

    ~XvfbServer()
    {
        if (pid > 0)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

    const std::string& getDisplay() const { return display; }

private:
    pid_t pid = -1;
    std::string display;
};

template <typename LookAndFeelProvider>
class GuiTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        server = std::make_unique<XvfbServer>();
        if (!server->getDisplay().empty())
            setenv("DISPLAY", server->getDisplay().c_str(), 1);
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        juce::LookAndFeel::setDefaultLookAndFeel(&LookAndFeelProvider::get());
    }

    void TearDown() override
    {
        dispatchPendingMessages();
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        gui.reset();
        server.reset();
    }

private:
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

/** A synthetic mouse event on a component, at a position in its local coordinates. */
inline juce::MouseEvent mouseEventOn(juce::Component& component, juce::Point<float> position,
                                     juce::ModifierKeys modifiers, int clicks = 1,
                                     juce::Point<float> downPosition = {},
                                     juce::Time time = juce::Time::getCurrentTime())
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                            &component, time, downPosition, time, clicks, position != downPosition);
}

/** Paints the component with its children into a fresh ARGB image of its size. */
inline juce::Image paintToImage(juce::Component& component,
                                juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image(juce::Image::ARGB, juce::jmax(1, component.getWidth()),
                      juce::jmax(1, component.getHeight()), true);
    juce::Graphics g(image);
    g.fillAll(background);
    component.paintEntireComponent(g, true);
    return image;
}

/** Records the areas a component asks to repaint, without painting anything. */
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.add({0, 0, 1 << 20, 1 << 20});
        return false;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        areas.add(area);
        return false;
    }
    void releaseResources() override {}

    juce::Array<juce::Rectangle<int>> areas;
};

} // namespace PyravinTest
