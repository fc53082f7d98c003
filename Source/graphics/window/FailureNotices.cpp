// What went wrong where the player could not see it, told in the window from its idle step: the files left
// out at start (bank files and the global MIDI bindings file), once, in one notice; and a change of the
// global MIDI bindings that could not be saved, which would otherwise be gone after a restart without a word;
// and an unreadable global bindings file that a save kept aside.

#include "graphics/KavaroAudioApplicationEditor.h"
#include "juce_ext/AudioApplication.h"
#include "pyravin_gui_basics/dialogs/AsyncDialogs.h"

void KavaroAudioApplicationEditor::tellUnseenFailures()
{
    using Pyravin::juce_ext::toJuceString;
    auto* handler = application.getMidiLearnHandler();
    if (!startUpNoticeShown)
    {
        startUpNoticeShown = true;
        juce::StringArray skipped;
        for (const Pyravin::String& issue : application.getBankLoadingIssues())
            skipped.add(toJuceString(issue));
        if (handler != nullptr && !handler->getGlobalFileIssue().isNullOrEmpty())
            skipped.add(toJuceString(handler->getGlobalFileIssue()));
        if (!skipped.isEmpty())
            Pyravin::juce_ext::AsyncDialogs::get().showMessageBox(
                juce::MessageBoxIconType::WarningIcon, "Warning",
                "Some files were left out at start:\n\n" + skipped.joinIntoString("\n"), "OK", this, nullptr);
    }

    if (handler == nullptr)
        return;
    // A global bindings file that could not be read was kept aside by the save that would have replaced it.
    if (const auto notice = handler->takeGlobalFileNotice())
        Pyravin::juce_ext::AsyncDialogs::get().showMessageBox(
            juce::MessageBoxIconType::WarningIcon, "Warning", toJuceString(*notice), "OK", this, nullptr);
    const auto failure = handler->takeGlobalSaveFailure();
    // One box at a time: a Min or Max dragged on a full disk fails at every step.
    if (!failure || bindingsSaveFailureShown)
        return;
    bindingsSaveFailureShown = true;
    showError("The global MIDI bindings could not be saved: the last change will be lost when the program "
              "closes.\n\n" +
                  toJuceString(failure->message),
              [this] { bindingsSaveFailureShown = false; });
}
