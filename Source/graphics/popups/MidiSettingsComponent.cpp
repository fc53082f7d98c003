#include "graphics/popups/MidiSettingsComponent.h"

#include "engine/application/PluginProperties.h"
#include "graphics/look_and_feel/KavaroLookAndFeel.h"
#include "graphics/popups/alerts/AlertManager.h"
#include "graphics/resources/BinaryResources.h"
#include "graphics/views/ViewSupport.h"
#include "juce_ext/AudioApplication.h"
#include "pyravin_gui_basics/dialogs/AsyncDialogs.h"

namespace
{
/** The folder of the global bindings file, where the choosers start, and their pattern ("*.kvmb"). A chooser
    given a folder that does not exist opens in its parent with the folder's name as the file's: the folder is
    made when it is missing (a new install), and when it cannot be, the nearest folder above it is given. */
juce::File bindingsFolder()
{
    const auto& file = PluginProperties::getInstance().getGlobalMidiBindingsFile();
    juce::File folder = juce::File(Pyravin::juce_ext::toJuceString(file.getFullPath())).getParentDirectory();
    if (!folder.isDirectory() && folder.createDirectory().failed())
        while (!folder.isDirectory() && folder.getParentDirectory() != folder)
            folder = folder.getParentDirectory();
    return folder;
}

juce::String bindingsExtension()
{
    return Pyravin::juce_ext::toJuceString(
        PluginProperties::getInstance().getGlobalMidiBindingsFileExtension());
}

juce::String bindingsPattern()
{
    return "*." + bindingsExtension();
}

/** The file an export writes: a name without an extension (or ending in a bare dot) gets the bindings' own,
    so that Import, which lists only those, offers it. */
juce::File exportFileFor(const juce::File& chosen)
{
    return chosen.getFileExtension().length() > 1 ? chosen : chosen.withFileExtension(bindingsExtension());
}

Pyravin::File frameworkFileOf(const juce::File& file)
{
    return Pyravin::File(Pyravin::juce_ext::fromJuceString(file.getFullPathName()));
}
} // namespace

MidiSettingsComponent::MidiSettingsComponent(KavaroAudioApplication& app)
    : BasePopupComponent(KavaroViews::processorOf(app), "MidiSettingsView"),
      closeButton(BinaryResources::getImage("IconClose.png"), 0.75f, {}), globalTable(app, true, 860, 280),
      presetTable(app, false, 860, 576), specialTable(app, true, 860, 280), tooltipWindow(nullptr, 700),
      application(app)
{
    titleLabel.setText("MIDI Bindings", juce::dontSendNotification);
    titleLabel.setJustificationType(juce::Justification::centred);
    titleLabel.setFont(juce::Font(KavaroLookAndFeelImpl::Fonts::getDefaultFontBold()));

    globalTab.setButtonText("Global Bindings");
    presetTab.setButtonText("Preset Bindings");
    globalTab.setClickingTogglesState(true);
    presetTab.setClickingTogglesState(true);
    globalTab.setToggleState(true, juce::dontSendNotification);
    globalTab.setInterceptsMouseClicks(false, true);

    importButton.setButtonText("Import");
    exportButton.setButtonText("Export");
    reminderLabel.setText("* Remember to save the current Preset to persist the MIDI Bindings",
                          juce::dontSendNotification);

    globalTab.setSize(400, 48);
    presetTab.setSize(400, 48);
    importButton.setSize(100, 36);
    exportButton.setSize(100, 36);
    reminderLabel.setSize(800, 36);

    closeButton.onClick = [this] { setVisible(false); };
    closeButton.addShortcut(juce::KeyPress(juce::KeyPress::escapeKey));

    for (juce::Component* child :
         std::initializer_list<juce::Component*>{&titleLabel, &closeButton, &globalTab, &presetTab,
                                                 &importButton, &exportButton, &globalTable, &specialTable})
        addAndMakeVisible(child);
    addChildComponent(presetTable);
    addChildComponent(reminderLabel);
    globalTab.onClick = [this] { showGlobalView(true); };
    presetTab.onClick = [this] { showGlobalView(false); };
    exportButton.onClick = [this] { exportGlobalBindings(); };
    importButton.onClick = [this] { importGlobalBindings(); };
    addAndMakeVisible(tooltipWindow);

    titleLabel.setAccessible(false);
    closeButton.setTitle("Close window");

    setReferenceSize(900, 780);
}

MidiSettingsComponent::~MidiSettingsComponent() = default;

void MidiSettingsComponent::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;
    if (!helper->isRemembered(titleLabel))
        titleLabel.setSize(798, 32);
    if (!helper->isRemembered(closeButton))
        closeButton.setSize(28, 28);

    constexpr int W = 900, H = 780;
    helper->setCenter(titleLabel, W / 2, 20);
    helper->setCenter(closeButton, W - 20, 20);
    helper->setCenter(globalTab, 240, 74);
    helper->setCenter(presetTab, W - 240, 74);
    helper->setCenter(exportButton, W - 80, 740);
    helper->setCenter(importButton, W - 200, 740);
    helper->setCenter(specialTable, W / 2, H / 3);
    helper->setCenter(globalTable, W / 2, 2 * (H / 3) + 36);
    helper->setCenter(presetTable, W / 2, H / 2 + 20);
    helper->setCenter(reminderLabel, W / 2, 740);
    helper->resizeLabelFont(titleLabel, 24.0f);
}

void MidiSettingsComponent::onVisibilityChanged()
{
    if (isVisible())
        refreshContent();
}

void MidiSettingsComponent::refreshContent()
{
    globalTable.refreshContent();
    specialTable.refreshContent();
    presetTable.refreshContent();
}

void MidiSettingsComponent::showGlobalView(bool global)
{
    // The active tab takes no clicks, so only a change of view arrives here.
    globalTab.setInterceptsMouseClicks(!global, true);
    presetTab.setInterceptsMouseClicks(global, true);
    globalTab.setToggleState(global, juce::dontSendNotification);
    presetTab.setToggleState(!global, juce::dontSendNotification);
    presetTable.setVisible(!global);
    globalTable.setVisible(global);
    specialTable.setVisible(global);
    importButton.setVisible(global);
    exportButton.setVisible(global);
    reminderLabel.setVisible(!global);
}

void MidiSettingsComponent::exportGlobalBindings()
{
    chooseBindingsFile(true, "Save Global MIDI Bindings to file...",
                       [](MidiSettingsComponent& popup, Pyravin::MidiLearnHandler&, const juce::File& chosen)
                       { popup.exportGlobalBindingsTo(chosen); });
}

void MidiSettingsComponent::exportGlobalBindingsTo(const juce::File& chosen)
{
    const juce::File file = exportFileFor(chosen);
    // The chooser asked before replacing the name as typed; a file of the completed name is asked about here,
    // in the chooser's words, by its name alone: a path wider than the box would not wrap.
    if (file == chosen || !file.exists())
    {
        writeGlobalBindings(file);
        return;
    }
    // The question opens inside the popup, which stays open behind it.
    juce::Component::SafePointer<MidiSettingsComponent> self(this);
    Pyravin::juce_ext::AsyncDialogs::get().showOkCancelBox(
        juce::MessageBoxIconType::WarningIcon, "File already exists",
        "There's already a file called: " + file.getFileName() + "\n\nAre you sure you want to overwrite it?",
        "Overwrite", "Cancel", this,
        [self, file](int result)
        {
            if (self != nullptr && result == 1)
                self->writeGlobalBindings(file);
        });
}

void MidiSettingsComponent::writeGlobalBindings(const juce::File& file)
{
    auto* handler = application.getMidiLearnHandler();
    if (handler == nullptr)
        return;
    const Pyravin::Result result = handler->exportGlobalBindingsToFile(frameworkFileOf(file));
    if (!result.success)
        showError(Pyravin::juce_ext::toJuceString(result.message));
}

void MidiSettingsComponent::importGlobalBindings()
{
    chooseBindingsFile(
        false, "Select a Global MIDI Bindings file to import...",
        [](MidiSettingsComponent& popup, Pyravin::MidiLearnHandler& handler, const juce::File& chosen)
        {
            const Pyravin::Result result = handler.importGlobalBindingsFromFile(frameworkFileOf(chosen));
            if (!result.success)
            {
                popup.showError(Pyravin::juce_ext::toJuceString(result.message));
                return;
            }
            popup.refreshContent();
            // The imported bindings are the global bindings from now on: they go into the global file
            // (written beside it and renamed over it), so that they survive a restart.
            const Pyravin::Result saved = handler.persistGlobalBindings();
            if (!saved.success)
            {
                popup.showError(Pyravin::juce_ext::toJuceString(saved.message));
                return;
            }
            // How many entries were taken and how many skipped, and why the first one was.
            Pyravin::juce_ext::AsyncDialogs::get().showMessageBox(
                juce::MessageBoxIconType::InfoIcon, "Import", Pyravin::juce_ext::toJuceString(result.message),
                "OK", AlertManager::getAlertParent(popup), nullptr);
        });
}

void MidiSettingsComponent::chooseBindingsFile(bool save, const char* title, BindingsFileAction action)
{
    juce::Component::SafePointer<MidiSettingsComponent> self(this);
    Pyravin::juce_ext::AsyncDialogs::get().chooseFile(
        save, title, bindingsFolder(), bindingsPattern(),
        [self, action = std::move(action)](const juce::File& chosen)
        {
            if (self == nullptr || chosen == juce::File())
                return;
            if (auto* handler = self->application.getMidiLearnHandler())
                action(*self, *handler, chosen);
        });
}

void MidiSettingsComponent::showError(const juce::String& message)
{
    Pyravin::juce_ext::AsyncDialogs::get().showMessageBox(juce::MessageBoxIconType::WarningIcon, "Error",
                                                          message, "OK", AlertManager::getAlertParent(*this),
                                                          nullptr);
}
