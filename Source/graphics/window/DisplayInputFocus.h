#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The X display's keyboard input focus for the program's own window. */
namespace DisplayInputFocus
{
/** Gives the display's input focus to the window of the peer now, when the peer does not hold it. JUCE asks
    for the focus with the time of the window's last input event, which the X server ignores when the focus
    has moved since (a popup menu took it and closed): the keys typed next then reach no control. The focus is
    asked for at the present time, on a connection of its own, and the call returns once the server has it. */
void takeFor(juce::ComponentPeer& peer);
} // namespace DisplayInputFocus
