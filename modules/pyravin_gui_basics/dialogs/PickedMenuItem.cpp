#include "pyravin_gui_basics/dialogs/PickedMenuItem.h"

namespace Pyravin::juce_ext
{

namespace
{
/** JUCE tells the pick through the item's custom callback at once, from the menu's own handling of the click
    or key; a false answer leaves the item as if nothing had been picked. */
class RunWhenPicked : public juce::PopupMenu::CustomCallback
{
public:
    explicit RunWhenPicked(std::function<void()> workToRun) : work(std::move(workToRun)) {}

    bool menuItemTriggered() override
    {
        // The menu may hold the last reference to this callback: the work runs from a copy.
        const std::function<void()> running = work;
        running();
        return false;
    }

private:
    std::function<void()> work;
};
} // namespace

void runWhenPicked(juce::PopupMenu::Item& item, std::function<void()> work)
{
    item.customCallback = new RunWhenPicked(std::move(work));
    item.action = nullptr;
}

} // namespace Pyravin::juce_ext
