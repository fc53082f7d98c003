#pragma once

#include <string>

/** The X display the window is to open on, looked at before JUCE's desktop starts: JUCE takes a display that
    cannot be opened for an empty desktop and crashes in the first window it builds. */
namespace XDisplay
{
/** Empty when the display DISPLAY names can be opened (it is opened and closed again, through the same X
    library JUCE loads); else one line for the terminal that names the display and what to do. */
std::string problem();
} // namespace XDisplay
