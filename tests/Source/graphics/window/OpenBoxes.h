#pragma once

// The box that takes the input, and what it says, for the tests of the program's message boxes.

#include <juce_gui_basics/juce_gui_basics.h>

namespace PyravinTest
{

/** The message box in front (the topmost modal component when it is one), or null. */
inline juce::AlertWindow* modalBox()
{
    return dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
}

/** The box's message: JUCE describes a box as its title, ". " and its message. */
inline juce::String messageOf(const juce::AlertWindow& box)
{
    return box.getDescription().fromFirstOccurrenceOf(box.getName() + ". ", false, false);
}

/** The box's button of that text, or null. */
inline juce::Button* buttonOf(juce::AlertWindow& box, const juce::String& text)
{
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child);
            button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

} // namespace PyravinTest
