#pragma once

#include "graphics/popups/BasePopupComponent.h"
#include "graphics/popups/MidiSettingsSpecialBindingsTableListBox.h"
#include "graphics/popups/MidiSettingsTableListBox.h"
#include "pyravin_gui_basics/controls/IconButtons.h"

#include <functional>

/** The modal window in which the MIDI bindings are reviewed and edited: the global view (special actions and
    parameters, with Export and Import of the global bindings) and the current preset's view, chosen with two
    tabs. Every showing reloads the three tables. */
class MidiSettingsComponent : public BasePopupComponent
{
public:
    explicit MidiSettingsComponent(KavaroAudioApplication& application);
    ~MidiSettingsComponent() override;

    void onResize() override;
    void onVisibilityChanged() override;

    /** Reloads the global parameter table, the table of special actions and the preset parameter table. */
    void refreshContent();

    juce::Label titleLabel;
    IconButton closeButton;
    juce::TextButton globalTab, presetTab, exportButton, importButton;
    MidiSettingsTableListBox globalTable, presetTable;
    MidiSettingsSpecialBindingsTableListBox specialTable;
    juce::Label reminderLabel;
    juce::TooltipWindow tooltipWindow;

private:
    void showGlobalView(bool global);
    void exportGlobalBindings();
    void importGlobalBindings();

    /** What a chosen bindings file is used for, once the popup is still there and the handler exists. */
    using BindingsFileAction =
        std::function<void(MidiSettingsComponent&, Pyravin::MidiLearnHandler&, const juce::File&)>;
    /** Asks for a bindings file (to save to, or to open) and hands a chosen one to action. */
    void chooseBindingsFile(bool save, const char* title, BindingsFileAction action);
    /** Exports to the chosen file, with the bindings' extension added to a name without one; asks before
        replacing a file of the completed name. */
    void exportGlobalBindingsTo(const juce::File& chosen);
    /** Exports the global bindings to the file; a failure shows the handler's message. */
    void writeGlobalBindings(const juce::File& file);
    void showError(const juce::String& message);

    KavaroAudioApplication& application;
};
