#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where the program's window goes so that the player can see and reach it on the screens present now. */
namespace WindowPlacement
{

/**
    The window's outer bounds (frame included) moved onto a display, its size unchanged. The display is the
    one the window overlaps most; when it overlaps none (a position stored on a monitor since unplugged, or
    far off every screen), the first one, the main display. The window moves by the least amount that brings
    it inside that display's usable area; a window larger than the area gets its top-left corner at the
    area's top-left, so its title bar stays in reach. With no display the bounds are returned unchanged.
*/
juce::Rectangle<int> keepOnDisplays(juce::Rectangle<int> bounds,
                                    const juce::Array<juce::Rectangle<int>>& usableAreas);

} // namespace WindowPlacement
