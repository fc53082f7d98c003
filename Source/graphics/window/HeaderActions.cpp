// The main window's header actions: the routing selector and its lock, the resize step, the tempo (typed and
// tapped), undo and redo, the user manual, and the preset selector's commands.

#include "graphics/KavaroAudioApplicationEditor.h"
#include "juce_ext/AudioApplication.h"
#include "pyravin_core/text/CharactersConversion.h"
#include "pyravin_gui_basics/dialogs/SystemViewer.h"

#include <limits>

namespace
{
using Metadata = KavaroAudioApplication::Metadata;
using Pyravin::juce_ext::toJuceString;
} // namespace

void KavaroAudioApplicationEditor::prepareRoutingPopup()
{
    const bool severalOutputs = application.getTotalNumOutputChannels() > 1;
    routingSelector.setItemEnabled(2, severalOutputs);
    routingSelector.setItemEnabled(3, severalOutputs);
    if (!severalOutputs)
    {
        routingSelector.setSelectedItemIndex(0, juce::dontSendNotification);
        return;
    }
    if (!hasUsableCurrentPreset())
        return;
    const Pyravin::Variant& routing = application.getMetadataValue(Metadata::Routing);
    if (!routing.isString())
        return;
    const juce::String text = toJuceString(routing.stringValue());
    for (int i = 0; i < routingSelector.getNumItems(); ++i)
        if (routingSelector.getItemText(i) == text)
        {
            routingSelector.setSelectedItemIndex(i, juce::sendNotificationAsync);
            return;
        }
}

void KavaroAudioApplicationEditor::stepWindowSize()
{
    const double ratio = getResizeHelper() != nullptr ? getResizeHelper()->getRatio() : 1.0;
    const double scale = ratio < 0.74 ? 0.75 : ratio < 0.99 ? 1.0 : 0.5;
    setSize(static_cast<int>(referenceWidth * scale), static_cast<int>(referenceHeight * scale));
}

void KavaroAudioApplicationEditor::applyTypedTempo(const juce::String& text)
{
    const std::string bytes = text.toStdString();
    if (Pyravin::Characters::Conversion::isNumber(bytes.c_str(), static_cast<int>(bytes.size())))
    {
        double tempo = Pyravin::Characters::Conversion::toNumber<double>(bytes.c_str());
        tempo = std::max(2.0, std::min(960.0, tempo));
        application.setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(tempo));
        // The field still shows what was typed: the next idle step writes the tempo held, also when the entry
        // was limited to the tempo there was already (0 at 2.0) or was refused.
        lastShownBpm = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    application.setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(120.0));
    bpmLabel.setText("120.0", juce::dontSendNotification);
}

void KavaroAudioApplicationEditor::tapTempo(int64_t timeMillis)
{
    // One calculator for every main window of the run, apart from the application's own for MIDI taps.
    static Pyravin::TapTempoCalculator calculator(3, 3000, 2.0, 960.0);
    if (calculator.tapAsync(timeMillis))
        application.setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(calculator.getBpm()));
}

void KavaroAudioApplicationEditor::buttonClicked(juce::Button* button)
{
    if (button == &previousPresetButton)
        switchPreset(SwitchEntry::Previous, -1, -1);
    else if (button == &nextPresetButton)
        switchPreset(SwitchEntry::Next, -1, -1);
    else if (button == &undoButton || button == &redoButton)
    {
        auto& history = application.getUndoRedoHandler();
        if (button == &undoButton ? history.undo() : history.redo())
            refreshAllViews(); // selectors and module panels show what the step brought back
    }
    else if (button == &userManualButton)
        openUserManual();
    else if (button == &routingLockButton)
        toggleRoutingLock();
    else if (button == &updateButton)
        updateNotice.setVisible(!updateNotice.isVisible());
}

void KavaroAudioApplicationEditor::toggleRoutingLock()
{
    using Session = Metadata::Session;
    if (routingLockButton.getToggleState())
    {
        if (hasUsableCurrentPreset())
            application.setSessionMetadataValue(Session::RoutingLocked,
                                                application.getMetadataValue(Metadata::Routing));
        return;
    }
    const Pyravin::Variant locked = application.getSessionMetadataValue(Session::RoutingLocked);
    application.setSessionMetadataValue(Session::RoutingLocked, Pyravin::Variant::null);
    if (!locked.isNull() && hasUsableCurrentPreset())
        application.setMetadataValue(Metadata::Routing, locked);
}

void KavaroAudioApplicationEditor::openUserManual()
{
    const juce::String path =
        toJuceString(PluginProperties::getInstance().getApplicationManualFile().getFullPath());
    if (!juce::File::isAbsolutePath(path) || !juce::File(path).existsAsFile())
    {
        // Where it was looked for, so that the player can put it there or see what an installation missed.
        juce::StringArray folders;
        juce::String name;
        for (const Pyravin::File& location : PluginProperties::getApplicationManualLocations())
        {
            const juce::File file(toJuceString(location.getFullPath()));
            folders.addIfNotAlreadyThere(file.getParentDirectory().getFullPathName());
            name = file.getFileName();
        }
        showError("Manual not found, please reinstall the program: \"" + name +
                      "\" is in none of these folders:\n" + folders.joinIntoString("\n"),
                  nullptr);
        return;
    }
    // The viewer's outcome arrives later; the window may be gone by then. The manual is in place, so a
    // failure is the desktop's: the player learns where the file is to open it another way.
    juce::Component::SafePointer<KavaroAudioApplicationEditor> window(this);
    auto onOutcome = [window, path](bool opened)
    {
        if (window != nullptr && !opened)
            window->showError("No PDF viewer could be started to show the user manual. It is here:\n" + path,
                              nullptr);
    };
    if (documentOpener)
        documentOpener(path, onOutcome);
    else
        Pyravin::juce_ext::SystemViewer::open(path, onOutcome);
}

void KavaroAudioApplicationEditor::comboBoxChanged(juce::ComboBox* comboBox)
{
    if (comboBox == &routingSelector)
    {
        if (hasUsableCurrentPreset() && routingSelector.getSelectedId() != 0)
            application.setMetadataValue(Metadata::Routing,
                                         Pyravin::juce_ext::fromJuceString(routingSelector.getText()));
        return;
    }
    if (comboBox != &presetSelector)
        return;

    const int id = presetSelector.getSelectedId();
    switch (id)
    {
    case MenuId::newPreset:
        addPreset();
        break;
    case MenuId::revert:
        revertPreset();
        break;
    case MenuId::renamePreset:
        renamePreset();
        break;
    case MenuId::save:
        savePreset();
        break;
    case MenuId::deletePreset:
        removePreset();
        break;
    case MenuId::copy:
        copyPresetToClipboard();
        break;
    case MenuId::paste:
        pastePreset();
        break;
    case MenuId::newBank:
        addBank();
        break;
    case MenuId::renameBank:
        renameBank();
        break;
    case MenuId::deleteBank:
        removeBank();
        break;
    default:
        if (id > 0 && id < MenuId::newPreset)
            switchPreset(SwitchEntry::Menu, id / 1000 - 1, id % 1000 - 1);
        break;
    }
    refreshPresetSelector(true);
}
