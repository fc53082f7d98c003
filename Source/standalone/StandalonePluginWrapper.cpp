#include "standalone/StandalonePluginWrapper.h"

#include "juce_ext/AudioApplication.h"
#include "pyravin_core/files/RegularFileReader.h"
#include "pyravin_core/logging/ConsoleLogger.h"
#include "pyravin_core/platform/PlatformFolders.h"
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
} // namespace

StandalonePluginWrapper::StandalonePluginWrapper()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    properties.setStorageParameters(getSettingsFileOptions());
}

juce::PropertiesFile::Options StandalonePluginWrapper::getSettingsFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "QVN Veloria - Marrowind";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    // JUCE places the file below the home folder on Linux; an absolute folder name puts it into the user's
    // application data folder instead, where the program keeps its other per-user files.
    options.folderName =
        juce::String(Pyravin::PlatformFolders::getFolder(Pyravin::PlatformFolders::userApplicationData));
    return options;
}

const juce::String StandalonePluginWrapper::getApplicationName()
{
    return "QVN Veloria - Marrowind";
}

const juce::String StandalonePluginWrapper::getApplicationVersion()
{
    return "1.2.2";
}

bool StandalonePluginWrapper::moreThanOneInstanceAllowed()
{
    // JUCE's lock is one file under /var/tmp for every user of the machine; initialise takes a per-user
    // lock instead.
    return true;
}

void StandalonePluginWrapper::initialise(const juce::String&)
{
    const std::string dataFolder =
        Pyravin::PlatformFolders::getFolder(Pyravin::PlatformFolders::userApplicationData) +
        "/QVN/Veloria/Marrowind";
    instanceLock = std::make_unique<UserInstanceLock>(dataFolder, "marrowind.lock");
    if (!instanceLock->isHeld())
    {
        const juce::String refusal =
            getApplicationName() + " does not start: " + juce::String(instanceLock->getRefusal());
        std::cerr << refusal << std::endl;
        setApplicationReturnValue(1);
        // A player who started it from the desktop sees no terminal: a box (a window of its own, as no main
        // window exists) says why, and the program ends when it is closed.
        Pyravin::juce_ext::AsyncDialogs::get().showMessageBox(juce::MessageBoxIconType::WarningIcon,
                                                              getApplicationName(), refusal, "OK", nullptr,
                                                              [this](int) { quit(); });
        return;
    }
    installQuitSignalHandlers();
    startTimer(100);
    mainWindow.reset(createWindow());
    mainWindow->setVisible(true);
}

void StandalonePluginWrapper::shutdown()
{
    stopTimer();
    mainWindow.reset();
    properties.saveIfNeeded();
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
    const juce::File settingsFile = getSettingsFileOptions().getDefaultFile();
    if (settingsFile.exists() || settingsFile.isSymbolicLink())
    {
        const Pyravin::Result usable = Pyravin::RegularFileReader::check(
            Pyravin::String(settingsFile.getFullPathName().toStdString()), maximumSettingsFileBytes);
        if (!usable.success)
        {
            Pyravin::ConsoleLogger::getInstance().print(
                Pyravin::WARN, Pyravin::String("Settings not loaded nor saved: ") + usable.message);
            return new StandalonePluginEditor(getApplicationName(), background, new juce::PropertySet(), true,
                                              {}, channels);
        }
    }
    return new StandalonePluginEditor(getApplicationName(), background, properties.getUserSettings(), false,
                                      {}, channels);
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
