#pragma once

#include "graphics/popups/MidiSettingsTableCommons.h"

/** The MIDI bindings of special actions ("Preset - Next", "Tap Tempo", ...) of one scope: feature,
    message (a click learns a new one), what a "Preset - User selected" binding selects, and Remove. In the
    global scope "Preset - Next", "Preset - Previous", "Tuner - Show/Hide" and "Tap Tempo" always have a row;
    an unbound one reads "None" and its message button binds it. */
class MidiSettingsSpecialBindingsTableListBox : public MidiSettingsTableCommons::BindingsTable
{
public:
    MidiSettingsSpecialBindingsTableListBox(KavaroAudioApplication& application, bool global,
                                            int referenceWidth, int referenceHeight);
    ~MidiSettingsSpecialBindingsTableListBox() override;

private:
    void collectRows(const Pyravin::MidiBindingTables& tables) override;
    juce::Component* makeCell(int row, const MidiSettingsTableCommons::DataEntry& entry,
                              int columnId) override;
    void startLearning(int type, int32_t parameterId, const Pyravin::MidiMessageReference& message,
                       const Pyravin::Variant& value, bool tap) override;
};
