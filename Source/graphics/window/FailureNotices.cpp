// What went wrong where the player could not see it, told in the window from its idle step: the files left
// out at start (bank files and the global MIDI bindings file) and what the program's shell left for the
// window (settings that could not be read or saved, a data folder not found), once, in one notice; a change
// of the global MIDI bindings or of the settings that could not be saved, which would otherwise be gone after
// a restart without a word; and an unreadable global bindings file that a save kept aside.

#include "graphics/KavaroAudioApplicationEditor.h"
#include "juce_ext/AudioApplication.h"
#include "pyravin_core/logging/ConsoleLogger.h"
#include "pyravin_gui_basics/dialogs/AsyncDialogs.h"

namespace
{
/** The window's notices also go to the log, line by line, for whoever reads the program's output. */
void logNotice(const juce::String& message)
{
    for (const juce::String& line : juce::StringArray::fromLines(message))
        if (line.isNotEmpty())
            Pyravin::ConsoleLogger::getInstance().print(
                Pyravin::WARN, Pyravin::String("Told in the window: ") + Pyravin::String(line.toStdString()));
}
} // namespace

void KavaroAudioApplicationEditor::tellUnseenFailures()
{
    using Pyravin::juce_ext::toJuceString;
    auto* handler = application.getMidiLearnHandler();
    if (!startUpNoticeShown)
    {
        startUpNoticeShown = true;
        // The application's files left out, then the program's own lines (taken: the next window has none).
        const juce::String notice = toJuceString(application.getNotices().takeStartUpNotice());
        if (notice.isNotEmpty())
        {
            logNotice(notice);
            Pyravin::juce_ext::AsyncDialogs::get().showMessageBox(juce::MessageBoxIconType::WarningIcon,
                                                                  "Warning", notice, "OK", this, nullptr);
        }
    }

    // A box for each new reason; the settings stay in memory and the next save tries again.
    if (const auto settingsFailure = application.getNotices().takeSettingsSaveFailure())
    {
        const juce::String failure(*settingsFailure);
        logNotice(failure);
        showError(failure, nullptr);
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
    // The failure names the file, then the system's reason after a blank line: the box leads with the reason.
    const juce::String message = toJuceString(failure->message);
    const bool split = message.contains("\n\n");
    const juce::String reason = split ? message.fromLastOccurrenceOf("\n\n", false, false) : message;
    const juce::String file = split ? message.upToLastOccurrenceOf("\n\n", false, false) : juce::String();
    showError(
        reason +
            "\n\nThe global MIDI bindings could not be saved: the last change will be lost when the program "
            "closes." +
            (file.isNotEmpty() ? "\n\n" + file : juce::String()),
        [this] { bindingsSaveFailureShown = false; });
}
