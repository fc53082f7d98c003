#pragma once

// What the two MIDI binding tables of the MIDI settings popup share: the row record, the cell controls that
// carry a row's identity back to the table, the two row orders, and the table base that keeps the rows, sorts
// them, paints them and writes a row's Min and Max.

#include "engine/application/KavaroAudioApplication.h"
#include "pyravin_components/midi/MidiBinding.h"
#include "pyravin_core/containers/AbstractComparator.h"
#include "pyravin_core/containers/Array.h"
#include "pyravin_core/text/String.h"
#include "pyravin_core/threads/Singleton.h"
#include "pyravin_core/variant/Variant.h"
#include "pyravin_gui_basics/layout/ComponentResizeHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace MidiSettingsTableCommons
{

/** One row: a copy of one binding and the display name of its target. */
struct DataEntry
{
    int32_t parameterId = -1;
    Pyravin::String parameterName;
    int32_t messageType = Pyravin::MidiMessageType::None;
    /** 128 and above: no message bound. */
    uint8_t messageNumber = 255;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    Pyravin::Variant value;
    bool tap = false;

    /** The row made from a binding found in the CC (messageType 0) or PC (1) map; the name and the extra
        value are left for the table to fill. */
    static DataEntry fromBinding(const Pyravin::MidiBinding& binding, int32_t messageType);

    /** "None" without a message; otherwise the type ("CC", "PC", "EXP", nothing for type 3, "N.A." for any
        other), " # " and the number. */
    Pyravin::String getMessageName() const;
    Pyravin::MidiMessageReference getMessage() const { return {messageType, messageNumber}; }

    /** The same binding: target and message. */
    bool operator==(const DataEntry& other) const noexcept
    {
        return parameterId == other.parameterId && messageType == other.messageType &&
               messageNumber == other.messageNumber;
    }
};

/** A Min (isMaxValue false) or Max slider of a row. It carries the row's message too, so that the value goes
    to that binding and not to another binding of the same parameter. */
class MidiValueSlider : public juce::Slider
{
public:
    ~MidiValueSlider() override = default;

    int32_t row = -1;
    int32_t parameterId = -1;
    bool isMaxValue = false;
    Pyravin::MidiMessageReference message;
};

/** The message button (Learn) or the Remove button of a row. */
class MidiBindingActionButton : public juce::TextButton
{
public:
    enum class Action : int32_t
    {
        Learn = 0,
        Remove = 1
    };

    ~MidiBindingActionButton() override = default;

    int32_t row = -1;
    int32_t parameterId = -1;
    Pyravin::MidiMessageReference message;
    Action action = Action::Learn;
    Pyravin::Variant value;
    bool tap = false;
};

/** Orders rows by name, byte by byte (case-sensitive). */
class MidiBindingsParameterNameComparator : public Pyravin::AbstractComparator<DataEntry>,
                                            public Pyravin::Singleton<MidiBindingsParameterNameComparator>
{
public:
    int compare(const DataEntry& a, const DataEntry& b) const override;
    bool equals(const DataEntry& a, const DataEntry& b) const override
    {
        return a.parameterId == b.parameterId;
    }
};

/** Orders rows by the text of their message, byte by byte: CC # 10 comes before CC # 7. */
class MidiBindingsMidiMessageComparator : public Pyravin::AbstractComparator<DataEntry>,
                                          public Pyravin::Singleton<MidiBindingsMidiMessageComparator>
{
public:
    int compare(const DataEntry& a, const DataEntry& b) const override;
    bool equals(const DataEntry& a, const DataEntry& b) const override
    {
        return a.parameterId == b.parameterId;
    }
};

/** A column of a bindings table. */
struct Column
{
    int id;
    const char* title;
    int width;
    int minimumWidth;
    int flags;
    double share; // of (table width - 8)
};

/** A bindings table of one scope: it is its own model, rebuilds all its rows from the MIDI-learn handler's
    published tables (never the tables the audio thread is reading: each change is a new state), makes a fresh
    component for every cell and changes bindings only through the handler's message-thread operations. */
class BindingsTable : public juce::TableListBoxModel,
                      public juce::TableListBox,
                      public juce::Slider::Listener,
                      public juce::Button::Listener,
                      public juce::ComboBox::Listener
{
public:
    BindingsTable(KavaroAudioApplication& application, bool global, int referenceWidth, int referenceHeight,
                  const juce::String& name, std::initializer_list<Column> columns);
    ~BindingsTable() override;

    /** Rebuilds the rows from the handler; without a handler the rows stay as they are. */
    void loadData();
    /** loadData, then the list's cells. */
    void refreshContent();

    int getNumRows() override { return entries.size(); }
    /** A fresh component for a cell of a listed row (the former one is deleted), or null. */
    juce::Component* refreshComponentForCell(int row, int columnId, bool isRowSelected,
                                             juce::Component* existing) final;
    const DataEntry& getEntry(int row) const { return entries[row]; }
    bool isGlobal() const noexcept { return global; }

    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics&, int, int, int, int, bool) override {}
    void cellClicked(int, int, const juce::MouseEvent&) override {}
    void backgroundClicked(const juce::MouseEvent&) override {}
    void sortOrderChanged(int columnId, bool isForwards) override;
    int getColumnAutoSizeWidth(int columnId) override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    void sliderValueChanged(juce::Slider*) override {}
    /** Writes a Min or Max slider's value into the binding of the slider's parameter and message. */
    void sliderDragEnded(juce::Slider* slider) override;
    void comboBoxChanged(juce::ComboBox*) override {}
    /** Remove removes the button's binding; the message button arms a learn for the row. */
    void buttonClicked(juce::Button* button) override;

protected:
    /** The rows of the scope, unsorted: one per binding the table lists, plus any rows of its own. */
    virtual void collectRows(const Pyravin::MidiBindingTables& tables) = 0;
    /** The component of a cell of a listed row, or null for a column without one. */
    virtual juce::Component* makeCell(int row, const DataEntry& entry, int columnId) = 0;
    /** Arms a learn of the given scope type for a row whose message button was clicked. */
    virtual void startLearning(int type, int32_t parameterId, const Pyravin::MidiMessageReference& message,
                               const Pyravin::Variant& value, bool tap) = 0;

    juce::Label* makeLabel(const juce::String& text) const;
    MidiBindingActionButton* makeActionButton(int row, MidiBindingActionButton::Action action,
                                              const juce::String& text);
    /** The row's Learn button, named after the row's message. */
    MidiBindingActionButton* makeLearnButton(int row);
    /** The row's Remove button, disabled and half transparent while the row has no message bound. */
    MidiBindingActionButton* makeRemoveButton(int row);

    Pyravin::Array<DataEntry> entries{16};
    KavaroAudioApplication& application;

private:
    Pyravin::juce_ext::ComponentResizeHelper resizeHelper;
    const Pyravin::AbstractComparator<DataEntry>* comparator;
    bool ascending = true;
    const bool global;
    std::vector<Column> columns;
};

} // namespace MidiSettingsTableCommons
