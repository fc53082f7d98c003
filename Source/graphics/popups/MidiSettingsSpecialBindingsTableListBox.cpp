/*
 * Fills the shared bindings table with the special actions of one scope. The base's loadData calls
 * collectRows, which copies the matching bindings into entries and, in the global scope, adds rows
 * for certain unbound actions; the base then sorts them. When the list asks for cells, makeCell
 * builds them from an entry. A click on a message button comes back through the base's
 * buttonClicked to startLearning, which passes the row's target and message to the application.
 */
#include "graphics/popups/MidiSettingsSpecialBindingsTableListBox.h"

#include "juce_ext/AudioApplication.h"
#include "pyravin_core/variant/NamedVariantSet.h"

using namespace MidiSettingsTableCommons;
using SpecialId = Pyravin::MidiBinding::SpecialParameterId;

namespace
{
constexpr int sortable = juce::TableHeaderComponent::defaultFlags;
constexpr int notSortable = juce::TableHeaderComponent::notSortable;

/** The actions that have a row in the global scope even when nothing is bound to them. */
constexpr int32_t alwaysListed[] = {SpecialId::PresetNext, SpecialId::PresetPrevious,
                                    SpecialId::TunerShowHide, SpecialId::TapTempo};

/** "bank : preset" of a "Preset - User selected" binding's extra value, or " -". */
juce::String contentOf(const Pyravin::Variant& value)
{
    if (value.isObject())
    {
        const auto& bank = value.objectValue().get("Bank");
        const auto& preset = value.objectValue().get("Preset");
        if (bank.isString() && preset.isString())
            return Pyravin::juce_ext::toJuceString(bank.stringValue()) + " : " +
                   Pyravin::juce_ext::toJuceString(preset.stringValue());
    }
    return " -";
}
} // namespace

// Ids 1 and 2 have to stay the name and message columns, because the base's sortOrderChanged picks
// its comparator by them. The shares add up to 1, so the columns fill the table's width less 8
// pixels.
MidiSettingsSpecialBindingsTableListBox::MidiSettingsSpecialBindingsTableListBox(KavaroAudioApplication& app,
                                                                                 bool global,
                                                                                 int referenceWidth,
                                                                                 int referenceHeight)
    : BindingsTable(app, global, referenceWidth, referenceHeight, "MidiSettingsSpecialBindingsTableListBox",
                    {{1, "Feature", 200, 40, sortable, 0.3},
                     {2, "Message", 80, 40, sortable, 0.2},
                     {3, "Content", 320, 120, notSortable, 0.4},
                     {4, "Action", 54, 40, notSortable, 0.1}})
{
    // The first load is done here because collectRows is still pure virtual while the base
    // constructor runs.
    loadData();
}

MidiSettingsSpecialBindingsTableListBox::~MidiSettingsSpecialBindingsTableListBox() = default;

void MidiSettingsSpecialBindingsTableListBox::collectRows(const Pyravin::MidiBindingTables& tables)
{
    // One flag per special action, indexed by its id minus first; an id outside first..last would
    // fall outside the array.
    bool bound[SpecialId::last - SpecialId::first + 1] = {};
    for (const int32_t messageType :
         {Pyravin::MidiMessageType::ControlChange, Pyravin::MidiMessageType::ProgramChange})
        for (Pyravin::MidiBindingTables::BindingMap::Iterator it(tables.mapOf(isGlobal(), messageType));
             it.hasNext();)
            for (const Pyravin::MidiBinding& binding : it.next().value)
            {
                if (!binding.isSpecial())
                    continue;
                // Each binding makes its own row: an action bound to CC 20 and PC 5 is listed as
                // "CC # 20" and as "PC # 5".
                DataEntry entry = DataEntry::fromBinding(binding, messageType);
                entry.parameterName = SpecialId::getName(binding.parameterId);
                // Besides filling the Content column, this travels with the Learn button, so a new
                // learn is armed with the same bank and preset.
                entry.value = binding.extraValue;
                entries.insertLast(entry);
                bound[binding.parameterId - SpecialId::first] = true;
            }
    if (!isGlobal())
        return;
    for (const int32_t id : alwaysListed)
    {
        if (bound[id - SpecialId::first])
            continue;
        // The default message number, 255, marks the row as unbound, which also disables its
        // Remove button.
        DataEntry placeholder;
        placeholder.parameterId = id;
        placeholder.parameterName = SpecialId::getName(id);
        entries.insertLast(placeholder);
    }
}

juce::Component* MidiSettingsSpecialBindingsTableListBox::makeCell(int row, const DataEntry& entry,
                                                                   int columnId)
{
    switch (columnId)
    {
    case 1:
        return makeLabel(Pyravin::juce_ext::toJuceString(entry.parameterName));
    case 2:
        return makeLearnButton(row);
    case 3:
        return makeLabel(contentOf(entry.value));
    case 4:
        return makeRemoveButton(row);
    default:
        return nullptr;
    }
}

void MidiSettingsSpecialBindingsTableListBox::startLearning(int type, int32_t parameterId,
                                                            const Pyravin::MidiMessageReference& message,
                                                            const Pyravin::Variant& value, bool tap)
{
    // The pointer refers to buttonClicked's local copy of the message, which lives only until that
    // call returns.
    application.enableMidiLearn(type, parameterId, 0.0f, 1.0f, value, tap, &message);
}
