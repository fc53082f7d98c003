#pragma once

#include "engine/application/PlayerFiles.h"
#include "engine/application/ProgramNotices.h"
#include "engine/application/StartUpReport.h"
#include "integrations/quenlo/utils/InstanceLock.h"
#include "standalone/SettingsFile.h"
#include "standalone/StandalonePluginEditor.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

/**
    The standalone program's JUCE application: names the product, keeps the settings file, allows one running
    instance, creates the main window and runs the quit sequence (ask the application whether it may quit,
   save its state, close modal windows and retry after 100 ms while one was open, then quit).

    On Linux the settings file lies in the per-user application data folder of the locations layer. The
    signals a desktop session or a terminal sends to end a program (SIGTERM, SIGINT, SIGHUP) run the same quit
    sequence, so the state is saved however the program is ended.
*/
class StandalonePluginWrapper : public juce::JUCEApplication, private juce::Timer
{
public:
    StandalonePluginWrapper();

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    virtual StandalonePluginEditor* createWindow();

    /** The settings file's options: the product name with ".settings", in the user's application data, saved
        three seconds after a change and at quit. */
    static juce::PropertiesFile::Options getSettingsFileOptions();
    /** Where a quit that could not save the settings leaves a note for the next start's notice:
        "settings-not-saved.txt" beside the instance lock. */
    static juce::String getSettingsNoteFile();

private:
    void timerCallback() override;
    /** The notices of the application behind the main window; null while there is none. */
    ProgramNotices* applicationNotices();

    /** Null when the settings file is left alone (see createWindow). */
    std::unique_ptr<SettingsFile> settings;
    /** What the start has to tell before the application exists (settings not saved at the last quit, not
        read); the main window hands it to the application. */
    StartUpReport startUpLines;
    std::unique_ptr<StandalonePluginEditor> mainWindow;
    /** One instance per user; JUCE's own lock is one file for the whole machine. */
    std::optional<Pyravin::FileLock> instanceLock;
    /** The same lock in the product's documents folder, where the banks and the global MIDI bindings live: an
        instance started with other settings (another XDG_CONFIG_HOME) but the same documents is refused too.
     */
    std::optional<Pyravin::FileLock> documentsLock;
};
