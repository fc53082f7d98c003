#include "graphics/window/WindowDialogs.h"

#include "juce_ext/AudioApplication.h"

namespace WindowDialogs
{

std::unique_ptr<juce::AlertWindow> makeNameDialog(const juce::String& title, const juce::String& message,
                                                  const juce::String& field, const juce::String& initialText)
{
    // No icon: the look's question mark would lie over the title and the text field.
    auto dialog = std::make_unique<juce::AlertWindow>(title, message, juce::MessageBoxIconType::NoIcon);
    dialog->addTextEditor(field, initialText, {}, false);
    dialog->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
    dialog->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    return dialog;
}

std::unique_ptr<juce::AlertWindow> makeQuestion(const juce::String& title, const juce::String& message,
                                                const juce::String& okText, const juce::String& cancelText)
{
    auto dialog = std::make_unique<juce::AlertWindow>(title, message, juce::MessageBoxIconType::QuestionIcon);
    dialog->addButton(okText, 1, juce::KeyPress(juce::KeyPress::returnKey));
    dialog->addButton(cancelText, 0, juce::KeyPress(juce::KeyPress::escapeKey));
    return dialog;
}

Pyravin::String enteredName(juce::AlertWindow& dialog, const juce::String& field)
{
    return Pyravin::juce_ext::fromJuceString(dialog.getTextEditorContents(field)).trim(L' ');
}

int findBank(const Pyravin::ProgramBankAggregator& banks, const Pyravin::ProgramBank* bank)
{
    for (int i = 0; i < banks.size(); ++i)
        if (&banks.getProgramBank(i) == bank)
            return i;
    return -1;
}

int findPreset(const Pyravin::ProgramBank& bank, const Pyravin::Program* preset)
{
    for (int i = 0; i < bank.size(); ++i)
        if (&bank.getProgram(i) == preset)
            return i;
    return -1;
}

} // namespace WindowDialogs
