/*
 * Runs the owner's callback before juce::ComboBox opens its list, so items changed there already
 * show in that popup.
 */
#include "pyravin_gui_basics/controls/ComboBoxWithClickCallback.h"

ComboBoxWithClickCallback::ComboBoxWithClickCallback(const juce::String& name) : juce::ComboBox(name) {}

ComboBoxWithClickCallback::~ComboBoxWithClickCallback() = default;

void ComboBoxWithClickCallback::showPopup()
{
    if (clickCallback)
        clickCallback();
    juce::ComboBox::showPopup();
}
