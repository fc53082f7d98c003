#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Pyravin::juce_ext
{

/** Makes the item run work as it is picked, while the menu handles the click, instead of later: JUCE runs an
    item's action, and a combo box tells its change, as messages of their own, after the input events the
    program has not read yet. An item that opens a dialog to type into needs the dialog's field to have the
    focus before those: keys typed at once after the click otherwise reach the window's old focus and are
    lost (on a loaded machine, or the first open of a session, several of them).

    The item's ID is then not reported as the menu's result (a combo box keeps its selection), and its action,
    if any, is not run. Message thread. */
void runWhenPicked(juce::PopupMenu::Item& item, std::function<void()> work);

} // namespace Pyravin::juce_ext
