/*
 * Collects menu entries, then on request brings their states up to date and opens the menu without
 * waiting for the pick. Since the pick comes later, item actions are wrapped by guarded, which
 * ties them to the control's lifetime through the alive token. The checker is read through its
 * pointer at each opening, so it must live until it is replaced.
 */
#include "pyravin_gui_basics/controls/ConfigurableControl.h"

#include "pyravin_gui_basics/dialogs/AsyncDialogs.h"

juce::ModifierKeys ConfigurableControl::defaultConfigurationMenuModifierKeys{
    juce::ModifierKeys::rightButtonModifier};

ConfigurableControl::ConfigurableControl()
    : configurationMenuModifierKeys(defaultConfigurationMenuModifierKeys)
{
}

ConfigurableControl::~ConfigurableControl() = default;

void ConfigurableControl::setConfigurationMenuModifierKeys(const juce::ModifierKeys& keys)
{
    configurationMenuModifierKeys = keys;
}

std::function<void()> ConfigurableControl::guarded(std::function<void()> action) const
{
    // The weak token does not keep alive in existence, so it expires with the control, and the
    // lambda can test that without touching the control.
    return [token = std::weak_ptr<bool>(alive), action = std::move(action)]
    {
        if (!token.expired() && action)
            action();
    };
}

void ConfigurableControl::addConfigurationMenuItem(const juce::String& text, std::function<void()> action)
{
    configurationMenu.addItem(text, guarded(std::move(action)));
}

void ConfigurableControl::addConfigurationMenuSubMenu(const juce::String& text,
                                                      const juce::PopupMenu& subMenu, bool enabled)
{
    configurationMenu.addSubMenu(text, subMenu, enabled);
}

void ConfigurableControl::addConfigurationMenuSeparator()
{
    configurationMenu.addSeparator();
}

void ConfigurableControl::clearConfigurationMenu()
{
    configurationMenu.clear();
}

void ConfigurableControl::setConfigurationMenuItemChecker(const ConfigurationMenuItemStatusChecker* checker)
{
    configurationMenuItemChecker = checker;
}

bool ConfigurableControl::shouldShowConfigurationPopup(const juce::ModifierKeys& modifiers) const
{
    // An empty menu leaves the gesture to the control. The flags must match as a whole: with the
    // default, right button plus shift does not open the menu.
    return configurationMenu.getNumItems() > 0 &&
           modifiers.getRawFlags() == configurationMenuModifierKeys.getRawFlags();
}

void ConfigurableControl::showConfigurationPopup()
{
    refreshConfigurationMenu();
    const auto options = juce::PopupMenu::Options()
                             .withMousePosition()
                             .withItemThatMustBeVisible(0)
                             .withMinimumWidth(128)
                             .withMaximumNumColumns(28);
    Pyravin::juce_ext::AsyncDialogs::get().showMenu(configurationMenu, options);
}

void ConfigurableControl::refreshConfigurationMenu()
{
    // Without a checker the items keep the states they last had.
    if (configurationMenuItemChecker == nullptr)
        return;
    const auto& checker = *configurationMenuItemChecker;
    // The false keeps the iterator out of sub-menus, so their items keep the states they were
    // added with.
    for (juce::PopupMenu::MenuItemIterator it(configurationMenu, false); it.next();)
    {
        auto& item = it.getItem();
        item.isEnabled = checker.isItemEnabled ? checker.isItemEnabled(item.itemID, item.text) : true;
        item.isTicked = checker.isItemTicked ? checker.isItemTicked(item.itemID, item.text) : false;
    }
}
