/*
 * Presents the control change and program change bindings of one scope as rows that can be edited.
 * The constructor fixes the columns and starts the load, collectRows turns bindings into entries,
 * and makeCell picks the widget of a cell by its column number. A learn started from a row looks
 * its binding up again and passes the stored settings on with the message to be replaced.
 */
#include "graphics/popups/MidiSettingsTableListBox.h"

#include "juce_ext/AudioApplication.h"

using namespace MidiSettingsTableCommons;

namespace
{
constexpr int sortable = juce::TableHeaderComponent::defaultFlags;
constexpr int notSortable = juce::TableHeaderComponent::notSortable;
} // namespace

MidiSettingsTableListBox::MidiSettingsTableListBox(KavaroAudioApplication& app, bool global,
                                                   int referenceWidth, int referenceHeight)
    : BindingsTable(app, global, referenceWidth, referenceHeight, "MidiSettingsTableListBox",
                    {{1, "Parameter", 200, 40, sortable, 0.3},
                     {2, "Message", 80, 40, sortable, 0.2},
                     {3, "Min", 160, 60, notSortable, 0.2},
                     {4, "Max", 160, 60, notSortable, 0.2},
                     {5, "Action", 54, 40, notSortable, 0.1}})
{
    // Runs here and not in the base constructor, where virtual calls such as collectRows would not
    // yet reach this class's overrides.
    loadData();
}

MidiSettingsTableListBox::~MidiSettingsTableListBox() = default;

void MidiSettingsTableListBox::collectRows(const Pyravin::MidiBindingTables& tables)
{
    const auto& controller = application.getController();
    // Entries are appended by message type, so all control change bindings come before the program
    // change ones.
    for (const int32_t messageType :
         {Pyravin::MidiMessageType::ControlChange, Pyravin::MidiMessageType::ProgramChange})
        for (Pyravin::MidiBindingTables::BindingMap::Iterator it(tables.mapOf(isGlobal(), messageType));
             it.hasNext();)
            for (const Pyravin::MidiBinding& binding : it.next().value)
            {
                // Bindings with a special target are left out before a parameter name is looked up
                // for them.
                if (binding.isSpecial())
                    continue;
                DataEntry entry = DataEntry::fromBinding(binding, messageType);
                entry.parameterName = controller.resolveParameterName(binding.parameterId);
                entries.insertLast(entry);
            }
}

juce::Component* MidiSettingsTableListBox::makeCell(int row, const DataEntry& entry, int columnId)
{
    switch (columnId)
    {
    case 1:
        return makeLabel(Pyravin::juce_ext::toJuceString(entry.parameterName) + (entry.tap ? " [TAP]" : ""));
    case 2:
        return makeLearnButton(row);
    case 3:
    case 4:
    {
        // Such a binding has no range to edit, so both the Min and the Max cell show a dash.
        if (entry.tap || Pyravin::MidiBinding::SpecialParameterId::isSpecial(entry.parameterId))
            return makeLabel("-");
        auto* slider = new MidiValueSlider();
        slider->row = row;
        slider->parameterId = entry.parameterId;
        // Columns 3 and 4 share this code; the flag tells the listener which end of the range was
        // moved.
        slider->isMaxValue = columnId == 4;
        slider->message = entry.getMessage();
        slider->setRange(0.0, 1.0, 0.01);
        slider->setSliderStyle(juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle(juce::Slider::TextBoxRight, false, 40, 24);
        slider->setSize(160, 24);
        // The range is set first because setValue fits the value to it: with steps of 0.01, a
        // stored 0.503 shows as 0.50. The listener is added afterwards and the notification is
        // off, so filling the cell does not count as an edit.
        slider->setValue(columnId == 4 ? entry.maxValue : entry.minValue, juce::dontSendNotification);
        slider->addListener(this);
        return slider;
    }
    case 5:
        return makeRemoveButton(row);
    default:
        return nullptr;
    }
}

void MidiSettingsTableListBox::startLearning(int type, int32_t parameterId,
                                             const Pyravin::MidiMessageReference& message,
                                             const Pyravin::Variant&, bool)
{
    // The learn keeps the range, value and tap of the row's binding.
    const Pyravin::MidiBinding binding =
        application.getMidiLearnHandler()->getBinding(type, message.messageType, parameterId, message.number);
    // An id of -1 means that no binding was found for this row, and then no learn starts.
    if (binding.parameterId != -1)
        application.enableMidiLearn(type, binding.parameterId, binding.min, binding.max, binding.extraValue,
                                    binding.tap, &message);
}
