#pragma once

#include <juce_core/juce_core.h>

namespace Pyravin::juce_ext
{

/** Opens a document or a web address in the desktop's viewer or browser (the user manual, an update
    download). On Linux that is xdg-open, started directly with the target as its single argument: no shell
    sees the text, so a path or address with blanks, quotes or ';' is passed on as it is. */
class SystemViewer
{
public:
    /** The command line that opens the target: the program, then the target as one argument. */
    static juce::StringArray commandFor(const juce::String& pathOrUrl);
    /** Starts the viewer and returns at once; false when it could not be started. */
    static bool open(const juce::String& pathOrUrl);
};

} // namespace Pyravin::juce_ext
