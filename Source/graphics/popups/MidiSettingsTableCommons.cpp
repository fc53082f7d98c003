/*
 * Keeps the rows of a bindings table in step with the MIDI-learn handler and turns clicks and
 * slider drags into handler calls. Data flows one way: loadData copies the handler's tables into
 * entries through the subclass's collectRows and sorts them, then updateContent makes the list
 * request new cells. The cell controls carry copies of their row's parameter and message, so an
 * edit finds its binding without looking at entries. Sorting, showing the table and button clicks
 * all end in refreshContent, which rebuilds everything.
 */
#include "graphics/popups/MidiSettingsTableCommons.h"

#include "graphics/look_and_feel/KavaroLookAndFeel.h"
#include "juce_ext/AudioApplication.h"

namespace MidiSettingsTableCommons
{

DataEntry DataEntry::fromBinding(const Pyravin::MidiBinding& binding, int32_t messageType)
{
    DataEntry entry;
    entry.parameterId = binding.parameterId;
    entry.messageType = messageType;
    // Only the low byte is the message number: data of 0x0107 gives 7.
    entry.messageNumber = static_cast<uint8_t>(binding.data & 0xff);
    entry.minValue = binding.min;
    entry.maxValue = binding.max;
    entry.tap = binding.tap;
    return entry;
}

Pyravin::String DataEntry::getMessageName() const
{
    // MIDI data bytes end at 127, so the upper half of the byte's range is free to mean "no
    // message"; a new entry starts at 255.
    if (messageNumber >= 128)
        return Pyravin::String("None");
    const char* type = "N.A.";
    switch (messageType)
    {
    case 0:
        type = "CC";
        break;
    case 1:
        type = "PC";
        break;
    case 2:
        type = "EXP";
        break;
    case 3:
        type = "";
        break;
    default:
        break;
    }
    // The braces widen the byte to unsigned, the type "%u" expects. Type 0 with number 7 gives "CC
    // # 7"; type 3 gives " # 7", with the leading space.
    return Pyravin::String(type) + " # " + Pyravin::String::valueOf(unsigned{messageNumber}, "%u");
}

int MidiBindingsParameterNameComparator::compare(const DataEntry& a, const DataEntry& b) const
{
    return a.parameterName.compareTo(b.parameterName, 0);
}

int MidiBindingsMidiMessageComparator::compare(const DataEntry& a, const DataEntry& b) const
{
    return a.getMessageName().compareTo(b.getMessageName(), 0);
}

//======================================================================================================================

BindingsTable::BindingsTable(KavaroAudioApplication& app, bool isGlobal, int referenceWidth,
                             int referenceHeight, const juce::String& name,
                             std::initializer_list<Column> tableColumns)
    : juce::TableListBox(name, this), application(app), resizeHelper(this, referenceWidth, referenceHeight),
      comparator(&MidiBindingsParameterNameComparator::getInstance()), global(isGlobal), columns(tableColumns)
{
    auto& header = getHeader();
    setHeaderHeight(24);
    header.setColour(juce::TableHeaderComponent::backgroundColourId,
                     KavaroLookAndFeelImpl::getThemeBackgroundColour().withBrightness(0.9f));
    header.setColour(juce::TableHeaderComponent::textColourId, KavaroLookAndFeelImpl::getThemeTextColour());
    header.setColour(juce::TableHeaderComponent::highlightColourId,
                     KavaroLookAndFeelImpl::getThemePrimaryColour());
    // The columns have to exist before setSize below, which calls resized and sets their widths.
    // The first -1 means no maximum width, the last one appends the column.
    for (const Column& c : columns)
        header.addColumn(c.title, c.id, c.width, c.minimumWidth, -1, c.flags, -1);
    setSize(referenceWidth, referenceHeight);
}

BindingsTable::~BindingsTable()
{
    // The cells listen to this table: they go first.
    setModel(nullptr);
}

void BindingsTable::loadData()
{
    const auto* handler = application.getMidiLearnHandler();
    if (handler == nullptr)
        return;
    // collectRows only appends, so without this every reload would list the bindings again.
    entries.clear();
    // The published state stays as it is while the message thread reads it; a learn completes on this thread.
    collectRows(handler->getTables());
    // Both bounds are inclusive: five rows are sorted from 0 to 4. Fewer than two rows need no
    // sorting.
    if (entries.size() >= 2)
        entries.sort(*comparator, 0, entries.size() - 1, ascending);
}

void BindingsTable::refreshContent()
{
    // The rows come first, because updateContent asks getNumRows and builds the cells from
    // entries.
    loadData();
    updateContent();
}

void BindingsTable::paintRowBackground(juce::Graphics& g, int row, int, int, bool)
{
    g.fillAll(juce::Colours::white.withBrightness(row % 2 == 0 ? 0.95f : 0.9f));
}

void BindingsTable::sortOrderChanged(int columnId, bool isForwards)
{
    // Any other column id keeps the current order and changes only its direction. The sorting
    // itself happens in loadData, hence the full refresh.
    if (columnId == 1)
        comparator = &MidiBindingsParameterNameComparator::getInstance();
    else if (columnId == 2)
        comparator = &MidiBindingsMidiMessageComparator::getInstance();
    ascending = isForwards;
    refreshContent();
}

int BindingsTable::getColumnAutoSizeWidth(int columnId)
{
    // The result is rounded down: at a width of 860, a share of 0.3 gives 852 * 0.3 = 255.6, so
    // 255 pixels. An unknown id gives 0.
    for (const Column& c : columns)
        if (c.id == columnId)
            return static_cast<int>(static_cast<double>(getWidth() - 8) * c.share);
    return 0;
}

void BindingsTable::paint(juce::Graphics& g)
{
    g.fillAll(KavaroLookAndFeelImpl::getThemeBackgroundColour());
}

void BindingsTable::resized()
{
    juce::TableListBox::resized();
    // Widths the user has dragged are replaced at each resize. The header still applies a column's
    // minimum: a share of 0.4 in a table 208 wide asks for 80 pixels, but a minimum of 120 wins.
    for (const Column& c : columns)
        getHeader().setColumnWidth(c.id, getColumnAutoSizeWidth(c.id));
}

void BindingsTable::visibilityChanged()
{
    // This is called for the table's own visibility only, as when the popup switches tabs; showing
    // the popup itself does not arrive here, so the popup calls refreshContent too.
    juce::TableListBox::visibilityChanged();
    if (isVisible())
        refreshContent();
}

void BindingsTable::sliderDragEnded(juce::Slider* slider)
{
    // The binding is written once, at the end of the drag; sliderValueChanged does nothing in
    // between. The rows are not rebuilt here, so the entry's copy of the value changes only with a
    // later loadData.
    auto* handler = application.getMidiLearnHandler();
    auto* valueSlider = dynamic_cast<MidiValueSlider*>(slider);
    if (handler == nullptr || valueSlider == nullptr)
        return;
    const auto value = static_cast<float>(valueSlider->getValue());
    const int32_t id = valueSlider->parameterId;
    const auto& message = valueSlider->message;
    if (global)
        valueSlider->isMaxValue ? handler->setGlobalBindingMaxValue(id, message, value)
                                : handler->setGlobalBindingMinValue(id, message, value);
    else
        valueSlider->isMaxValue ? handler->setPresetBindingMaxValue(id, message, value)
                                : handler->setPresetBindingMinValue(id, message, value);
}

juce::Component* BindingsTable::refreshComponentForCell(int row, int columnId, bool,
                                                        juce::Component* existing)
{
    // A cell is never reused, since its control holds the parameter and message of the row it was
    // made for. The old one is deleted before the range check, so it also goes when its row no
    // longer exists.
    delete existing;
    if (row < 0 || row >= entries.size())
        return nullptr;
    return makeCell(row, entries[row], columnId);
}

juce::Label* BindingsTable::makeLabel(const juce::String& text) const
{
    auto* label = new juce::Label();
    label->setText(text, juce::dontSendNotification);
    return label;
}

MidiBindingActionButton* BindingsTable::makeActionButton(int row, MidiBindingActionButton::Action action,
                                                         const juce::String& text)
{
    // The row must be a listed one. The button takes copies, as the entry is gone after the next
    // loadData; the list that receives the button as a cell owns it.
    const DataEntry& entry = entries[row];
    auto* button = new MidiBindingActionButton();
    button->row = row;
    button->parameterId = entry.parameterId;
    button->message = entry.getMessage();
    button->action = action;
    button->value = entry.value;
    button->tap = entry.tap;
    button->setButtonText(text);
    button->addListener(this);
    return button;
}

MidiBindingActionButton* BindingsTable::makeLearnButton(int row)
{
    auto* button = makeActionButton(row, MidiBindingActionButton::Action::Learn,
                                    Pyravin::juce_ext::toJuceString(entries[row].getMessageName()));
    button->setTooltip("Click to bind a different MIDI message");
    return button;
}

MidiBindingActionButton* BindingsTable::makeRemoveButton(int row)
{
    auto* button = makeActionButton(row, MidiBindingActionButton::Action::Remove, "Remove");
    if (entries[row].messageNumber >= 128)
    {
        button->setEnabled(false);
        button->setAlpha(0.5f);
    }
    return button;
}

void BindingsTable::buttonClicked(juce::Button* clicked)
{
    auto* handler = application.getMidiLearnHandler();
    auto* button = dynamic_cast<MidiBindingActionButton*>(clicked);
    if (handler == nullptr || button == nullptr)
        return;
    // The button goes with the rebuilt cells: copy what it carries first.
    const int32_t parameterId = button->parameterId;
    const Pyravin::MidiMessageReference message = button->message;
    if (button->action == MidiBindingActionButton::Action::Remove)
    {
        if (isGlobal())
            handler->removeGlobalBinding(parameterId, message);
        else
            handler->removePresetBinding(parameterId, message);
    }
    else
    {
        const Pyravin::Variant value = button->value;
        startLearning(isGlobal() ? Pyravin::MidiBinding::Type::Global : Pyravin::MidiBinding::Type::Preset,
                      parameterId, message, value, button->tap);
    }
    // This deletes the clicked button, so nothing may be read from it afterwards. After a Remove
    // the row disappears, or, for an always listed global action that lost its last binding,
    // returns as "None". After a Learn click the learn is only armed, so the row can still show
    // its former message.
    refreshContent();
}

} // namespace MidiSettingsTableCommons
