/*
 * Redirects libjack's error and information callbacks into one fixed buffer behind a mutex.
 * capture() clears the flag before it installs the callbacks, keepFirstError then fills the buffer
 * once, and firstError() hands out a copy until the next capture().
 */
#include "standalone/JackLibraryMessages.h"

#include <cstring>
#include <dlfcn.h>
#include <mutex>

namespace
{
using MessageFunction = void (*)(const char*);
using SetMessageFunction = void (*)(MessageFunction);

std::mutex keptErrorLock;
bool hasKeptError = false;
char keptError[512];

void keepFirstError(const char* text)
{
    const std::unique_lock<std::mutex> lock(keptErrorLock, std::try_to_lock);
    if (!lock.owns_lock() || hasKeptError || text == nullptr)
        return;
    // strncpy adds no terminator when it runs out of room, so a text of 600 characters is cut to
    // 511 and ended by the line below.
    std::strncpy(keptError, text, sizeof(keptError) - 1);
    keptError[sizeof(keptError) - 1] = '\0';
    hasKeptError = true;
}

void dropInformation(const char*) {}

/** The library JUCE's JACK driver opens, by the names it tries; null when neither is there. */
void* jackLibrary()
{
    // The static runs the search once and remembers a failure too. The handle is never closed, so
    // the setters looked up through it stay loaded.
    static void* const library = []() -> void*
    {
        for (const char* name : {"libjack.so.0", "libjack.so"})
            if (void* opened = ::dlopen(name, RTLD_LAZY))
                return opened;
        return nullptr;
    }();
    return library;
}

void setMessageFunction(void* library, const char* setterName, MessageFunction function)
{
    if (auto* setter = reinterpret_cast<SetMessageFunction>(::dlsym(library, setterName)))
        setter(function);
}
} // namespace

namespace JackLibraryMessages
{
void capture()
{
    void* library = jackLibrary();
    if (library == nullptr)
        return;
    {
        const std::lock_guard<std::mutex> lock(keptErrorLock);
        hasKeptError = false;
    }
    setMessageFunction(library, "jack_set_error_function", keepFirstError);
    setMessageFunction(library, "jack_set_info_function", dropInformation);
}

std::string firstError()
{
    const std::lock_guard<std::mutex> lock(keptErrorLock);
    return hasKeptError ? std::string(keptError) : std::string();
}
} // namespace JackLibraryMessages
