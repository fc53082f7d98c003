#include "standalone/ProgramCommandLine.h"
#include "standalone/StandalonePluginWrapper.h"

#include <iostream>

JUCE_CREATE_APPLICATION_DEFINE(StandalonePluginWrapper)

// JUCE's own main (START_JUCE_APPLICATION) starts its desktop before the application sees its command line:
// the options and the display are looked at first, so --help, --version and a start without a display open
// neither the desktop nor an audio device.
extern "C" int main(int argc, char* argv[])
{
    if (const std::optional<int> exitCode = ProgramCommandLine::handle(argc, argv, std::cout, std::cerr))
        return *exitCode;
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}
