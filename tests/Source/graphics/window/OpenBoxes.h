#pragma once

// The box that takes the input, and what it says, for the tests of the program's message boxes; and the
// window with the program's own boxes in place of the scripted answers.

#include "KavaroWindowFixture.h"
#include "graphics/popups/alerts/AlertManagerDialogs.h"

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

/** The window with the program's own boxes (AlertManagerDialogs, or a type derived from it that scripts the
   file chooser), which open inside it; boxes still open are closed at the end. */
template <typename Boxes = AlertManagerDialogs>
class WindowWithProgramBoxes : public KavaroWindowFixture
{
protected:
    void SetUp() override
    {
        KavaroWindowFixture::SetUp();
        Pyravin::juce_ext::AsyncDialogs::setInstance(&boxes);
    }

    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        dispatchPendingMessages();
        KavaroWindowFixture::TearDown();
        Pyravin::juce_ext::AsyncDialogs::setInstance(nullptr);
    }

    Boxes boxes;
};

} // namespace PyravinTest
