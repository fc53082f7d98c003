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

} // namespace WindowDialogs
