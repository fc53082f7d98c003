#include "graphics/window/DisplayInputFocus.h"

#include <dlfcn.h>

namespace DisplayInputFocus
{
namespace
{
// The X library's types and constants as its interface fixes them.
using XWindow = unsigned long;
using OpenDisplay = void* (*)(const char*);
using CloseDisplay = int (*)(void*);
using SetInputFocus = int (*)(void*, XWindow, int, unsigned long);
using Sync = int (*)(void*, int);
constexpr int revertToParent = 2;
constexpr unsigned long currentTime = 0;
} // namespace

void takeFor(juce::ComponentPeer& peer)
{
    if (peer.isFocused())
        return;
    // JUCE has the X library loaded already; it is looked up the way JUCE does, at run time.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr)
        return;
    auto open = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
    auto close = reinterpret_cast<CloseDisplay>(dlsym(x11, "XCloseDisplay"));
    auto setInputFocus = reinterpret_cast<SetInputFocus>(dlsym(x11, "XSetInputFocus"));
    auto sync = reinterpret_cast<Sync>(dlsym(x11, "XSync"));
    if (open != nullptr && close != nullptr && setInputFocus != nullptr && sync != nullptr)
        if (void* display = open(nullptr))
        {
            setInputFocus(display, reinterpret_cast<XWindow>(peer.getNativeHandle()), revertToParent,
                          currentTime);
            sync(display, 0);
            close(display);
        }
    dlclose(x11);
}
} // namespace DisplayInputFocus
