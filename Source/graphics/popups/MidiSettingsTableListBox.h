#pragma once

#include "graphics/popups/MidiSettingsTableCommons.h"

/** The MIDI bindings of one scope (global or the current preset's) whose target is a host parameter: name,
    message (a click learns a new one), Min and Max of the range the message drives, and Remove. */
class MidiSettingsTableListBox : public MidiSettingsTableCommons::BindingsTable
{
public:
    MidiSettingsTableListBox(KavaroAudioApplication& application, bool global, int referenceWidth,
                             int referenceHeight);
    ~MidiSettingsTableListBox() override;

private:
    void collectRows(const Pyravin::MidiBindingTables& tables) override;
    juce::Component* makeCell(int row, const MidiSettingsTableCommons::DataEntry& entry,
                              int columnId) override;
    void startLearning(int type, int32_t parameterId, const Pyravin::MidiMessageReference& message,
                       const Pyravin::Variant& value, bool tap) override;
};
