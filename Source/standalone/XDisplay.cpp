/*
 * Tests the display by really connecting to it: reads DISPLAY, loads the X library by hand, opens
 * and closes a connection, and lets the first step that fails choose the message.
 */
#include "standalone/XDisplay.h"

#include "Product.h"

#include <cstdlib>
#include <dlfcn.h>

namespace XDisplay
{
namespace
{
const std::string whatToDo =
    "start it in a desktop session, or set DISPLAY to a running X server (ssh -X gives one over SSH).";
} // namespace

std::string problem()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return std::string(Product::name) + " needs an X display and DISPLAY is not set: " + whatToDo;

    // JUCE loads the X library at run time too, so the program does not link it.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr)
        return std::string(Product::name) + " cannot load the X library libX11.so.6 to open the display \"" +
               display + "\": install it (Debian: libx11-6).";
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*)(void*);
    auto open = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
    auto close = reinterpret_cast<CloseDisplay>(dlsym(x11, "XCloseDisplay"));
    // A missing symbol ends in the same message as a refused connection; close is required
    // beforehand, as a connection opened without it could not be released.
    void* connection = open != nullptr && close != nullptr ? open(display) : nullptr;
    if (connection != nullptr)
        close(connection);
    // Must follow close, whose code lies in this library; afterwards the connection pointer is
    // only compared with null.
    dlclose(x11);
    if (connection != nullptr)
        return {};
    return std::string(Product::name) + " cannot open the X display \"" + display + "\": " + whatToDo;
}
} // namespace XDisplay
