#pragma once

#include "pyravin_gui_basics/controls/ConfigurationMenuRouting.h"
#include "pyravin_gui_basics/controls/MidiConfigurableControl.h"

/** A combo box that runs its owner's callback every time its list is about to open, so the owner can
    refill or re-enable the items first. */
class ComboBoxWithClickCallback : public juce::ComboBox, public MidiConfigurableControl
{
public:
    explicit ComboBoxWithClickCallback(const juce::String& name);
    ~ComboBoxWithClickCallback() override;

    PYRAVIN_CONFIGURATION_MENU_MOUSE_HANDLERS(juce::ComboBox)
    void showPopup() override;

    /** Whether a selection change still waits to be told to the listeners (juce::ComboBox tells them
        asynchronously, through its private juce::AsyncUpdater base, which only this cast reaches). */
    bool isChangePending() const noexcept
    {
        return ((const juce::AsyncUpdater*) static_cast<const juce::ComboBox*>(this))->isUpdatePending();
    }

    std::function<void()> clickCallback;
};
