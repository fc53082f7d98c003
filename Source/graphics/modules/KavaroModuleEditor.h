#pragma once

#include "engine/slots/KavaroSlotEditing.h"
#include "graphics/modules/PanelControl.h"
#include "graphics/modules/ParameterAttachment.h"
#include "graphics/resources/RescaledPicture.h"
#include "pyravin_gui_basics/controls/KnobListeningValueLabel.h"
#include "pyravin_gui_basics/editors/AudioProcessorEditor.h"

#include <memory>
#include <string_view>
#include <vector>

/** Base of every model panel. A model editor builds its controls from a table with one row per control
    (PanelControl) and binds each to its model's parameter through a ParameterAttachment. The panel writes no
   parameter itself: a change that both processors of the slot would take goes to the one it reports to
   (KavaroSlotEditing: the slot controller), framed by a gesture on its parameter (a drag from its first value
   sent to its end, any other change around its one value), and the slot controller sets, once each, the two
   processors, then the slot's host parameter. Every idle step brings the controls to the first processor's
   values; the controls' MIDI learn requests, metadata changes and the reset go to the controller too. */
class KavaroModuleEditor : public Pyravin::juce_ext::AudioProcessorEditor, private ParameterAttachment::Target
{
public:
    /** A panel without controls of its own yet (its owner binds them). */
    explicit KavaroModuleEditor(Pyravin::juce_ext::AudioApplicationEditor* masterEditor);
    /** A panel with the controls of the table: each row's control is made from its strip, added in row order
        (bound to its parameter, MIDI-learnable, when it has one), then the value labels are added hidden
        above them and attached. */
    KavaroModuleEditor(Pyravin::juce_ext::AudioApplicationEditor* masterEditor, const PanelTable& table);
    ~KavaroModuleEditor() override;

    /** The one the panel's changes go to from now on (null: nobody), and the handle that names the panel to
        it (null for a panel outside a slot instance). */
    void reportTo(KavaroSlotEditing* editing, const KavaroModuleEditorHandle* handle) noexcept
    {
        slotEditing = editing;
        slotHandle = handle;
    }
    KavaroSlotEditing* getSlotEditing() const noexcept { return slotEditing; }
    const KavaroModuleEditorHandle* getSlotHandle() const noexcept { return slotHandle; }

    void addControlAndBind(juce::Slider* slider, int parameterIndex, bool visible, bool midiLearnable);
    void addControlAndBind(juce::Button* button, int parameterIndex, bool visible, bool midiLearnable);

    void idle(bool force) override;
    /** Places the table's controls and labels; a panel with more to place calls it first. */
    void onResize() override;
    /** A change that is no control's (Tap, the channel buttons): sent around its own gesture when both
        processors would take it; "KO" otherwise, and before there are processors. */
    Pyravin::Result setAudioProcessorParameterValue(int index, float value, bool withGesture);
    Pyravin::Result setAudioProcessorMetadataValue(const Pyravin::String& key, const Pyravin::Variant& value,
                                                   bool withGesture) override;
    void onControlledInstanceAdded(Pyravin::ProgrammableComponent* instance) override;
    void onControlledInstanceRemoved(Pyravin::ProgrammableComponent* instance) override;
    void onMidiLearn(const Pyravin::MidiLearnRequest& request) override;

    /** The amplifier panels' reset: the slot controller hears once that the defaults are asked for (it gives
        both processors their prototype programs and brings the host parameters along). */
    void restoreDefaultSettings();

    /** Whether every processor that has the parameter would take the value (its lock and its veto asked,
        nothing set); false before there is a processor. */
    bool acceptsParameterValue(int index, float value) const override;

    /** The index a control is bound to, or -1. */
    int getBinding(const juce::Component& control) const;

    using ValueDisplay = ::ValueDisplay;

    /** A value label and the knob it follows. */
    struct ValueLabel
    {
        juce::Slider* knob;
        KnobListeningValueLabel* label;
        int parameterIndex;
        ValueDisplay display;
    };

    /** The value labels, in the order attached. */
    const std::vector<ValueLabel>& getValueLabels() const noexcept { return valueLabels; }

    /** The text model of a display over a parameter range. */
    static Pyravin::ParameterTextToValueMapper<double> mapperFor(const Pyravin::Range<float>& range,
                                                                 const ValueDisplay& display);

    /** The range of a parameter as the first processor defines it; 0 to 1 before there is one. */
    Pyravin::Range<float> getParameterRange(int index) const;

    /** Reference size as setResizable declared it (0 x 0 before). */
    juce::Rectangle<int> getReferenceBounds() const;

protected:
    /** The control of the table row of that name (the row must exist and be of that type). */
    template <typename Control>
    Control& control(std::string_view name) const
    {
        return dynamic_cast<Control&>(*tableControls[indexOf(name)]);
    }
    /** The table row of that name. */
    const PanelControl& rowNamed(std::string_view name) const { return table.controls[indexOf(name)]; }
    /** The value label of the table row of that name (the row must have one). */
    KnobListeningValueLabel& labelOf(std::string_view name) const;
    /** The controls of one kind, or their labels, in row order. */
    template <typename Control>
    std::vector<Control*> controlsOfKind(PanelControl::Kind kind) const
    {
        std::vector<Control*> found;
        for (size_t i = 0; i < table.controls.size(); ++i)
            if (table.controls[i].kind == kind)
                found.push_back(&dynamic_cast<Control&>(*tableControls[i]));
        return found;
    }
    std::vector<KnobListeningValueLabel*> labelsOfKind(PanelControl::Kind kind) const;
    /** An image of the panel's model archive. */
    juce::Image panelImage(const char* name) const;

    /** The amplifier panels' background: the archive's picture of that name stretched over the bounds, the
        shared fade over it, rescaled once for each size. */
    void paintStretchedWithFade(juce::Graphics& g, const char* backgroundName);
    /** The pedal and effect panels' background: centred and fitted, proportions kept, rescaled once for each
        size. */
    void paintCentred(juce::Graphics& g, const char* backgroundName);
    /** Sends the value inside one gesture (the unbound buttons: channels, Tap). */
    void setParameterFromButton(int index, float value);

private:
    RescaledPicture backgroundPicture;
    /** Attaches a value label to a bound knob; its range is the knob's parameter range, taken again from the
        first processor when it arrives, so a label never keeps a copy of a range. */
    template <typename Knob>
    void attachValueLabel(Knob& knob, KnobListeningValueLabel& label, ValueDisplay display)
    {
        const int index = getBinding(knob);
        knob.attachValueLabel(&label, mapperFor(getParameterRange(index), display));
        valueLabels.push_back({&knob, &label, index, display});
    }

    void buildTableControls();
    void attachTableLabels();
    size_t indexOf(std::string_view name) const;
    void enableMidiLearn(juce::Component& control, int parameterIndex, bool midiLearnable);
    /** Attaches the control to the parameter, adds it (shown or hidden) and enables its MIDI learn. */
    template <typename Control>
    void attachAndAdd(Control& control, int parameterIndex, bool visible, bool midiLearnable);

    // What the attachments read and send.
    juce::String getParameterTitle(int index) const override;
    float getParameterValue(int index) const override;
    void beginGesture(int index) override;
    void setParameter(int index, float value) override;
    void endGesture(int index) override;

    PanelTable table{};
    /** One control per table row, and one label per row (null where the row has none), declared after
        the controls so that a label leaves before the knob it follows. */
    std::vector<std::unique_ptr<juce::Component>> tableControls;
    std::vector<std::unique_ptr<KnobListeningValueLabel>> tableLabels;
    std::vector<ValueLabel> valueLabels;

    /** One per bound control, in the order bound. */
    std::vector<std::unique_ptr<ParameterAttachment>> attachments;
    std::vector<Pyravin::ProgrammableComponent*> processors;
    KavaroSlotEditing* slotEditing = nullptr;
    const KavaroModuleEditorHandle* slotHandle = nullptr;
};
