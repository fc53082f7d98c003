#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** Mix-in of every interactive control of the kit: a right-click configuration menu. The host control routes
    its mouse-down, mouse-drag and mouse-up through shouldShowConfigurationPopup: while the event's modifier
    flags equal the configured combination exactly (by default the right button alone) and the menu holds an
    item, the control's JUCE base sees none of the three events and the menu opens on release. */
class ConfigurableControl
{
public:
    /** Decides, each time the menu opens, which top-level items are enabled and ticked. An empty callable
        means enabled, respectively not ticked. Items made from a text have the id -1, sub-menus 0. */
    struct ConfigurationMenuItemStatusChecker
    {
        std::function<bool(int, const juce::String&)> isItemEnabled;
        std::function<bool(int, const juce::String&)> isItemTicked;
    };

    /** Copied by every control when it is built: the right mouse button alone. */
    static juce::ModifierKeys defaultConfigurationMenuModifierKeys;

    ConfigurableControl();
    virtual ~ConfigurableControl();

    virtual void setConfigurationMenuModifierKeys(const juce::ModifierKeys& keys);
    virtual void addConfigurationMenuItem(const juce::String& text, std::function<void()> action);
    virtual void addConfigurationMenuSubMenu(const juce::String& text, const juce::PopupMenu& subMenu,
                                             bool enabled);
    virtual void addConfigurationMenuSeparator();
    virtual void clearConfigurationMenu();
    /** Not owned; null removes the checker. */
    virtual void setConfigurationMenuItemChecker(const ConfigurationMenuItemStatusChecker* checker);
    virtual bool shouldShowConfigurationPopup(const juce::ModifierKeys& modifiers) const;
    /** Refreshes the item states and opens the menu at the mouse position, asynchronously. */
    virtual void showConfigurationPopup();
    virtual void refreshConfigurationMenu();

    const juce::PopupMenu& getConfigurationMenu() const noexcept { return configurationMenu; }
    juce::ModifierKeys getConfigurationMenuModifierKeys() const noexcept
    {
        return configurationMenuModifierKeys;
    }

protected:
    /** Wraps an item action so that a pick arriving after the control is gone (the menu runs asynchronously
        and holds copies of the actions) does nothing. */
    std::function<void()> guarded(std::function<void()> action) const;

private:
    juce::ModifierKeys configurationMenuModifierKeys;
    juce::PopupMenu configurationMenu;
    const ConfigurationMenuItemStatusChecker* configurationMenuItemChecker = nullptr;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
