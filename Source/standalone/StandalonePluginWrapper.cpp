#include "standalone/StandalonePluginWrapper.h"

#include "Product.h"

#include "engine/application/KavaroAudioApplication.h"
#include "engine/application/PlayerFiles.h"
#include "juce_ext/AudioApplication.h"
#include "pyravin_core/logging/ConsoleLogger.h"
#include "pyravin_gui_basics/dialogs/AsyncDialogs.h"

#include <csignal>
#include <iostream>

namespace
{
/** Set by the signal handler; the message thread runs the quit sequence when it sees it. */
std::atomic<bool> quitSignalReceived{false};

extern "C" void onQuitSignal(int)
{
    quitSignalReceived.store(true);
}

void installQuitSignalHandlers()
{
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

/** The window's text for a save of the settings that failed. */
juce::String settingsSaveFailure(const juce::File& file, const juce::Result& outcome)
{
    return "The settings could not be saved: " + outcome.getErrorMessage() + "\n" + file.getFullPathName();
}

/** What the next start adds to a failed save at quit: which settings it starts with, those saved before or,
    when there were none (a first start), the default ones. */
juce::String lastCloseSentence(const juce::File& settingsFile)
{
    return settingsFile.existsAsFile()
               ? "\nThis happened when the program last closed: it started with the settings saved before."
               : "\nThis happened when the program last closed: no settings had been saved before, so it "
                 "started with the default settings.";
}

/** A failed save at quit is told at the next start: the note beside the instance lock keeps it until then. */
void leaveNoteOnSettingsNotSaved(const juce::File& settingsFile, const juce::String& failure)
{
    const juce::File note(StandalonePluginWrapper::getSettingsNoteFile());
    const juce::String text = failure + lastCloseSentence(settingsFile);
    if (!note.getParentDirectory().createDirectory().wasOk() || !note.replaceWithText(text))
        Pyravin::ConsoleLogger::getInstance().print(
            Pyravin::WARN, Pyravin::String("No note on the unsaved settings could be left in ") +
                               Pyravin::String(note.getFullPathName().toStdString()));
}

/** The note a quit left on settings it could not save, for the start-up notice; the note is then removed. A
    note without its text (a disk with no room left even for it) still tells that the save failed. */
void takeNoteOnSettingsNotSaved(const juce::File& settingsFile, StartUpReport& startUpLines)
{
    const juce::File note(StandalonePluginWrapper::getSettingsNoteFile());
    if (!note.existsAsFile())
        return;
    Pyravin::String text;
    const Pyravin::Result read =
        PlayerFiles::readWhole(PlayerFiles::settingsNote,
                               Pyravin::File(Pyravin::String(note.getFullPathName().toStdString())), text);
    const juce::String told =
        read.success ? juce::String::fromUTF8(text.getCharPointer()).trim() : juce::String();
    // Printed when the quit failed to save; told now.
    const juce::String line =
        told.isNotEmpty() ? told
                          : "The settings could not be saved, and no room was left to keep the reason\n" +
                                settingsFile.getFullPathName() + lastCloseSentence(settingsFile);
    startUpLines.addLine(Pyravin::String(line.toStdString()), Pyravin::String());
    note.deleteFile();
}
} // namespace

juce::String StandalonePluginWrapper::getSettingsNoteFile()
{
    return juce::String(PlayerFiles::pathOf(PlayerFiles::settingsNote).getFullPath().toStdString());
}

StandalonePluginWrapper::StandalonePluginWrapper()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
}

juce::PropertiesFile::Options StandalonePluginWrapper::getSettingsFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = Product::name;
    options.filenameSuffix = PlayerFiles::settingsSuffix;
    options.osxLibrarySubFolder = "Application Support";
    // JUCE places the file below the home folder on Linux; an absolute folder name puts it into the user's
    // application data folder instead, where the program keeps its other per-user files.
    options.folderName =
        juce::String(PlayerFiles::folderOf(PlayerFiles::settings).getFullPath().toStdString());
    return options;
}

const juce::String StandalonePluginWrapper::getApplicationName()
{
    return Product::name;
}

const juce::String StandalonePluginWrapper::getApplicationVersion()
{
    return Product::version;
}

bool StandalonePluginWrapper::moreThanOneInstanceAllowed()
{
    // JUCE's lock is one file under /var/tmp for every user of the machine; initialise takes a per-user
    // lock instead.
    return true;
}

void StandalonePluginWrapper::initialise(const juce::String&)
{
    instanceLock.emplace(Pyravin::FileLock::Kind::userFile,
                         PlayerFiles::pathOf(PlayerFiles::instanceLock).getFullPath().toStdString());
    // The banks and the global MIDI bindings lie in the documents folder, which the settings' folder does not
    // follow: one instance per documents folder as well. A documents folder where no lock file can be made
    // (read-only) does not stop the start; its saves fail and say so.
    std::string refusal = InstanceLock::refusal(*instanceLock);
    if (instanceLock->isHeld())
    {
        documentsLock.emplace(
            Pyravin::FileLock::Kind::userFile,
            PlayerFiles::pathOf(PlayerFiles::documentsInstanceLock).getFullPath().toStdString());
        if (documentsLock->isHeldByAnother())
            refusal = InstanceLock::refusal(*documentsLock);
        else if (!documentsLock->isHeld())
        {
            const std::string warning = "No second instance is kept from the documents folder: " +
                                        InstanceLock::refusal(*documentsLock);
            Pyravin::ConsoleLogger::getInstance().print(Pyravin::WARN, Pyravin::String(warning.c_str()));
        }
    }
    if (!refusal.empty())
    {
        const juce::String refusalText = getApplicationName() + " does not start: " + juce::String(refusal);
        std::cerr << refusalText << std::endl;
        setApplicationReturnValue(1);
        // A player who started it from the desktop sees no terminal: a box (a window of its own, as no main
        // window exists) says why, and the program ends when it is closed.
        Pyravin::juce_ext::AsyncDialogs::get().showMessageBox(juce::MessageBoxIconType::WarningIcon,
                                                              getApplicationName(), refusalText, "OK",
                                                              nullptr, [this](int) { quit(); });
        return;
    }
    PlayerFiles::removeStaleSaveFiles();
    takeNoteOnSettingsNotSaved(getSettingsFileOptions().getDefaultFile(), startUpLines);
    installQuitSignalHandlers();
    startTimer(100);
    mainWindow.reset(createWindow());
    mainWindow->setVisible(true);
}

void StandalonePluginWrapper::shutdown()
{
    stopTimer();
    mainWindow.reset();
    // Saves what changed; a failed save is logged, leaves the old file and is told at the next start.
    // The settings' last save is the one their release makes, tried once.
    if (settings != nullptr)
    {
        const juce::File file = settings->getFile();
        juce::Result saved = juce::Result::ok();
        settings->onSaved = [&saved](const juce::Result& outcome) { saved = outcome; };
        settings.reset();
        if (saved.failed())
            leaveNoteOnSettingsNotSaved(file, settingsSaveFailure(file, saved));
    }
}

void StandalonePluginWrapper::anotherInstanceStarted(const juce::String&) {}

StandalonePluginEditor* StandalonePluginWrapper::createWindow()
{
    const juce::Colour background =
        juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
    using InOuts = StandalonePluginHolder::PluginInOuts;
    const juce::Array<InOuts> channels{InOuts{2, 2}, InOuts{1, 2}, InOuts{1, 1}};
    // The settings file is read whole when it is opened: anything but a regular file of a sensible size is
    // left alone, and this session keeps its settings in memory only.
    const juce::PropertiesFile::Options options = getSettingsFileOptions();
    const juce::File settingsFile = options.getDefaultFile();
    if (settingsFile.exists() || settingsFile.isSymbolicLink())
    {
        const Pyravin::Result usable = PlayerFiles::checkWhole(
            PlayerFiles::settings, Pyravin::String(settingsFile.getFullPathName().toStdString()));
        if (!usable.success)
        {
            startUpLines.addLine(Pyravin::String("The settings could not be read and are not saved: ") +
                                     usable.message +
                                     "\nThis session's settings are lost when the program closes.",
                                 Pyravin::String("Settings not loaded nor saved: ") + usable.message);
            return new StandalonePluginEditor(getApplicationName(), background, new juce::PropertySet(), true,
                                              {}, channels, &startUpLines);
        }
    }
    settings = std::make_unique<SettingsFile>(settingsFile, options.millisecondsBeforeSaving);
    if (settings->getLoadNotice().isNotEmpty())
        // The settings file printed it as it read the file.
        startUpLines.addLine(Pyravin::String(settings->getLoadNotice().toStdString()), Pyravin::String());
    // A save that fails while the window is open is told there at once.
    settings->onSaved = [this, file = settingsFile](const juce::Result& outcome)
    {
        if (ProgramNotices* notices = applicationNotices())
            notices->setSettingsSaveOutcome(
                outcome.wasOk() ? std::string()
                                : (settingsSaveFailure(file, outcome) +
                                   "\nThe settings are kept while the program runs; it tries again at the "
                                   "next change and when it closes.")
                                      .toStdString());
    };
    return new StandalonePluginEditor(getApplicationName(), background, settings.get(), false, {}, channels,
                                      &startUpLines);
}

ProgramNotices* StandalonePluginWrapper::applicationNotices()
{
    StandalonePluginHolder* holder = mainWindow != nullptr ? mainWindow->getPluginHolder() : nullptr;
    auto* bridge = holder != nullptr
                       ? dynamic_cast<Pyravin::juce_ext::AudioApplication*>(holder->processor.get())
                       : nullptr;
    auto* application =
        bridge != nullptr ? dynamic_cast<KavaroAudioApplication*>(&bridge->getApplication()) : nullptr;
    return application != nullptr ? &application->getNotices() : nullptr;
}

void StandalonePluginWrapper::systemRequestedQuit()
{
    StandalonePluginHolder* holder = mainWindow != nullptr ? mainWindow->getPluginHolder() : nullptr;

    juce::Result mayQuit = juce::Result::ok();
    if (holder != nullptr)
        if (auto* application = dynamic_cast<Pyravin::juce_ext::AudioApplication*>(holder->processor.get()))
            mayQuit = application->canQuit();

    if (mayQuit.wasOk())
    {
        if (holder != nullptr)
            holder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay(100,
                                        []
                                        {
                                            if (auto* application = juce::JUCEApplicationBase::getInstance())
                                                application->systemRequestedQuit();
                                        });
            return;
        }
        quit();
        return;
    }

    // Modal loops are off in this build, so the box is asynchronous; its answer finishes the quit.
    juce::AlertWindow::showOkCancelBox(juce::AlertWindow::WarningIcon, juce::translate("Unsaved settings"),
                                       juce::translate(mayQuit.getErrorMessage()), juce::translate("Quit"),
                                       juce::translate("Cancel"), nullptr,
                                       juce::ModalCallbackFunction::create(
                                           [this](int result)
                                           {
                                               if (result == 0)
                                                   return;
                                               if (mainWindow != nullptr && mainWindow->getPluginHolder())
                                                   mainWindow->getPluginHolder()->savePluginState();
                                               quit();
                                           }));
}

void StandalonePluginWrapper::timerCallback()
{
    if (quitSignalReceived.exchange(false))
        systemRequestedQuit();
}
