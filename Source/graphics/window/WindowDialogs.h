#pragma once

#include "pyravin_core/text/String.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The main window's name and confirmation dialogs. */
namespace WindowDialogs
{

/** A dialog with the question icon, one unlabelled text field and the buttons "OK" (1, Return) and "Cancel"
    (0, Escape). */
std::unique_ptr<juce::AlertWindow> makeNameDialog(const juce::String& title, const juce::String& message,
                                                  const juce::String& field, const juce::String& initialText);

/** A dialog with the question icon and two buttons: okText (1, Return) and cancelText (0, Escape). */
std::unique_ptr<juce::AlertWindow> makeQuestion(const juce::String& title, const juce::String& message,
                                                const juce::String& okText, const juce::String& cancelText);

/** The text of the dialog's field, trimmed of leading and trailing blanks (the character ' ' only). */
Pyravin::String enteredName(juce::AlertWindow& dialog, const juce::String& field);

/** Keeps the keyboard focus in a dialog's field while the dialog is up. When the window gets the display's
    input focus back (after a popup menu held it), JUCE gives the focus to the control that last had it,
   behind the dialog, and keys typed then reach the dialog itself: those it has no use for (all but Return,
   Escape and Tab) go to the field, and the focus goes back to it. Focus that leaves the program is left
   alone. */
class FieldFocusKeeper : private juce::FocusChangeListener, private juce::KeyListener
{
public:
    FieldFocusKeeper(juce::Component& dialog, juce::TextEditor& field);
    ~FieldFocusKeeper() override;

private:
    void globalFocusChanged(juce::Component* focused) override;
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    void takeFocusBack();

    juce::Component::SafePointer<juce::Component> dialog;
    juce::Component::SafePointer<juce::TextEditor> field;
};

} // namespace WindowDialogs
