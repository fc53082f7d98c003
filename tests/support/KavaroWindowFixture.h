#pragma once

// The program's main window on a private X server, around the real application object (without the service
// layer), for the tests of the window, its views, the model editors and the popups.
//
// Including this header registers the GUI environment once per test program: Xvfb, JUCE's GUI, the program's
// look-and-feel as the default; the product's folders point at PYRAVIN_HOME (a temporary folder of its own
// when the variable is unset) and the resource archives at the build's generated art. KavaroWindowFixture
// empties the banks folder before each test; bank files a test writes before start() are what the application
// loads.

#include "GuiTestEnvironment.h"
#include "KavaroPluginFilter.h"
#include "TestDocumentsFolder.h"
#include "engine/application/KavaroProgramLayout.h"
#include "engine/application/PlayerFiles.h"
#include "engine/application/PluginProperties.h"
#include "graphics/KavaroAudioApplicationEditor.h"
#include "graphics/look_and_feel/KavaroLookAndFeel.h"
#include "pyravin_components/banks/ProgramBankPersistenceManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

namespace PyravinTest
{

struct KavaroLookAndFeelProvider
{
    static juce::LookAndFeel& get() { return KavaroLookAndFeel::getInstance(); }
};

/** The folders of a GUI test run; set before anything asks PluginProperties for a folder. CTest runs each test
    in a process of its own, several at once: each process gets a documents folder (banks, MIDI bindings,
    manual) of its own below PYRAVIN_HOME. */
inline void pointProductFoldersAtTestFolders()
{
    if (std::getenv("PYRAVIN_HOME") == nullptr || *std::getenv("PYRAVIN_HOME") == 0)
    {
        char pattern[] = "/tmp/kavaro-gui-home-XXXXXX";
        if (const char* home = ::mkdtemp(pattern))
            ::setenv("PYRAVIN_HOME", home, 1);
    }
    pointDocumentsAtATestFolder("gui-test");
#ifdef KAVARO_RESOURCES_DIR
    // KAVARO_RESOURCES_DIR is <build share>/QVN/Veloria/Marrowind/Resources. The run's data folder holds a link
    // to the build's QVN folder (resources, cabinets) and nothing else: tests that take the user manual away
    // work on the run's own folders, never on the manual the build wrote into its share folder.
    const auto qvn = std::filesystem::path(KAVARO_RESOURCES_DIR).parent_path().parent_path().parent_path();
    std::string sharePattern = std::string(std::getenv("PYRAVIN_HOME")) + "/gui-share-XXXXXX";
    if (const char* share = ::mkdtemp(sharePattern.data()))
    {
        std::error_code ignored;
        std::filesystem::create_directory_symlink(qvn, std::filesystem::path(share) / "QVN", ignored);
        ::setenv("PYRAVIN_COMMON_DATA_DIR", share, 1);
    }
#endif
}

inline const bool kavaroGuiEnvironmentRegistered = []
{
    pointProductFoldersAtTestFolders();
    ::testing::AddGlobalTestEnvironment(new GuiTestEnvironment<KavaroLookAndFeelProvider>());
    return true;
}();

/** The banks folder of the run. */
inline std::filesystem::path banksFolder()
{
    return std::filesystem::path(
        PluginProperties::getInstance().getProgramBanksFolder().getFullPath().getCharPointer());
}

/** A bank of presets of the given names, built from the program's prototype. */
inline Pyravin::ProgramBank makeBank(const char* name, std::initializer_list<const char*> presets)
{
    const Pyravin::Program prototype = KavaroProgramLayout::buildPrototype();
    Pyravin::ProgramBank bank(name, Pyravin::Program::buildFromPrototype(*presets.begin(), prototype),
                              &PluginProperties::getInstance());
    for (auto it = presets.begin() + 1; it != presets.end(); ++it)
        bank.addProgram(Pyravin::Program::buildFromPrototype(*it, prototype), false);
    return bank;
}

/** Writes a bank file into the banks folder. */
inline void writeBankFile(const Pyravin::ProgramBank& bank)
{
    std::filesystem::create_directories(banksFolder());
    Pyravin::JSONProgramBankPersistenceManager persistence(PlayerFiles::storeOf<PlayerFiles::banks>());
    const auto file = banksFolder() / (std::string(bank.getName().getCharPointer()) + ".bank");
    ASSERT_TRUE(persistence.saveToFile(Pyravin::File(file.c_str()), bank).success);
}

/** A test with the real application (standalone play head, no service layer) behind its JUCE processor, and
    its main window built by the processor, on the desktop and ticked by hand. */
class KavaroWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::error_code error;
        std::filesystem::remove_all(banksFolder(), error);
        std::filesystem::create_directories(banksFolder());
    }

    void TearDown() override
    {
        closeWindow();
        dispatchPendingMessages();
        filter.reset();
        dispatchPendingMessages();
    }

    /** Builds the application (which loads the banks folder) and, with withWindow, its window. */
    void start(bool withWindow = true, double scale = 1.0)
    {
        filter = std::make_unique<KavaroPluginFilter>(std::make_unique<KavaroAudioApplication>(true));
        application().setSessionMetadataValue(KavaroAudioApplication::Metadata::Session::GUIScalingFactor,
                                              Pyravin::Variant(scale));
        if (withWindow)
            openWindow();
    }

    void openWindow()
    {
        window.reset(static_cast<KavaroAudioApplicationEditor*>(filter->createEditorIfNeeded()));
        window->stopTimer();
        window->addToDesktop(0);
        window->setVisible(true);
        dispatchPendingMessages();
    }

    void closeWindow()
    {
        if (window != nullptr)
        {
            window->removeFromDesktop();
            window.reset();
        }
    }

    /** Idle ticks as the window's timer runs them. */
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            window->timerCallback();
    }

    /** Answers the dialog in the window's dialog slot: types text into field (when given) and presses the
        button of that result; then runs what the answer posted. */
    void answerDialog(int result, const juce::String& field = {}, const juce::String& text = {})
    {
        juce::AlertWindow* dialog = window->getAlertWindow();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->isCurrentlyModal(false));
        if (field.isNotEmpty())
        {
            auto* editor = dialog->getTextEditor(field);
            ASSERT_NE(editor, nullptr);
            editor->setText(text, false);
        }
        dialog->exitModalState(result);
        dispatchPendingMessages();
    }

    KavaroAudioApplication& application() { return filter->getKavaroApplication(); }
    Pyravin::ProgramBankAggregator& banks() { return application().getProgramBanks(); }
    Pyravin::ProgramBank& currentBank() { return banks().getDefaultProgramBank(); }
    Pyravin::Program& currentPreset() { return currentBank().getDefaultProgram(); }

    std::unique_ptr<KavaroPluginFilter> filter;
    std::unique_ptr<KavaroAudioApplicationEditor> window;
};

} // namespace PyravinTest
