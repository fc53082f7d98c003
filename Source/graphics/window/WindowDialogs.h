#pragma once

#include "pyravin_audio/application/AudioApplication.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The main window's name and confirmation dialogs, and what their callbacks look up again when they run. */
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

/** The index of the bank object in the list; -1 when it is no longer there. */
int findBank(const Pyravin::ProgramBankAggregator& banks, const Pyravin::ProgramBank* bank);

/** The index of the preset object in the bank; -1 when it is no longer there. */
int findPreset(const Pyravin::ProgramBank& bank, const Pyravin::Program* preset);

} // namespace WindowDialogs
