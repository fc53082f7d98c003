/*
 * Keeps bound sliders and buttons in step with the parameters behind them, in both directions. Two
 * maps from control to parameter index are the shared state: addControlAndBind fills them, and the
 * listener callbacks, idle and onControlledInstanceAdded read them. A user's move goes from the
 * callback to setAudioProcessorParameterValue, which asks the base class first and broadcasts only
 * on success. The other way, idle writes the parameter values into the controls without
 * notification. Controls must be bound before onControlledInstanceAdded runs, as it gives defaults
 * and titles only to those already in the maps.
 */
#include "KavaroModuleEditor.h"

#include "pyravin_core/text/JuceStringBridge.h"
#include "pyravin_gui_basics/controls/MidiConfigurableControl.h"

const char* KavaroModuleEditor::Message::getCategory()
{
    static const char* const category = "KavaroModuleEditor";
    return category;
}

KavaroModuleEditor::KavaroModuleEditor(Pyravin::juce_ext::AudioApplicationEditor* masterEditor,
                                       int numParameters, const Pyravin::ParameterBinder* binder)
    : Pyravin::juce_ext::AudioProcessorEditor(masterEditor, numParameters, binder)
{
}

KavaroModuleEditor::~KavaroModuleEditor() = default;

void KavaroModuleEditor::enableMidiLearn(juce::Component& control, int parameterIndex, bool midiLearnable)
{
    // A control that does not implement MidiConfigurableControl is passed over silently, so
    // callers may ask for MIDI learn on a plain JUCE control.
    auto* configurable = dynamic_cast<MidiConfigurableControl*>(&control);
    if (configurable == nullptr || !midiLearnable)
        return;
    Pyravin::MidiLearnRequest::Data data;
    data.parameterId = parameterIndex;
    configurable->setMidiLearn(this, data, nullptr);
}

void KavaroModuleEditor::addControlAndBind(juce::Slider* slider, int parameterIndex, bool visible,
                                           bool midiLearnable)
{
    // The map keeps a plain pointer and adding a child takes no ownership, so the slider must stay
    // alive as long as idle can run. Binding the same slider again replaces its index.
    sliderBindings[slider] = parameterIndex;
    if (visible)
        addAndMakeVisible(slider, -1);
    else
        addChildComponent(slider, -1);
    slider->addListener(this);
    enableMidiLearn(*slider, parameterIndex, midiLearnable);
}

void KavaroModuleEditor::addControlAndBind(juce::Button* button, int parameterIndex, bool visible,
                                           bool midiLearnable)
{
    buttonBindings[button] = parameterIndex;
    if (visible)
        addAndMakeVisible(button, -1);
    else
        addChildComponent(button, -1);
    button->addListener(this);
    enableMidiLearn(*button, parameterIndex, midiLearnable);
}

void KavaroModuleEditor::idle(bool force)
{
    // A skipped step leaves the controls as they are, but the base class's idle below still runs.
    if (!isSkippingNextIdleCall())
    {
        // With a notification, setValue would come back through sliderValueChanged and set and
        // broadcast the parameter again on every idle step.
        for (auto& [slider, index] : sliderBindings)
            slider->setValue(static_cast<double>(getAudioProcessorParameterValue(index)),
                             juce::dontSendNotification);
        // A button shows a continuous value as two states: 0.5 is on, 0.49 is off.
        for (auto& [button, index] : buttonBindings)
            button->setToggleState(getAudioProcessorParameterValue(index) >= 0.5f,
                                   juce::dontSendNotification);
    }
    Pyravin::juce_ext::AudioProcessorEditor::idle(force);
}

void KavaroModuleEditor::sliderValueChanged(juce::Slider* slider)
{
    const auto found = sliderBindings.find(slider);
    if (found != sliderBindings.end())
        setAudioProcessorParameterValue(found->second, static_cast<float>(slider->getValue()), true);
}

// Sends the state the button has after the click, so a bound button has to toggle on clicking;
// otherwise its unchanged state is sent.
void KavaroModuleEditor::buttonClicked(juce::Button* button)
{
    const auto found = buttonBindings.find(button);
    if (found != buttonBindings.end())
        setAudioProcessorParameterValue(found->second, button->getToggleState() ? 1.0f : 0.0f, true);
}

Pyravin::Result KavaroModuleEditor::setAudioProcessorParameterValue(int index, float value, bool withGesture)
{
    auto result =
        Pyravin::juce_ext::AudioProcessorEditor::setAudioProcessorParameterValue(index, value, withGesture);
    if (result.isSuccess())
    {
        // The payload is a local passed by address, so the pointer is good only within this block.
        ParameterValuePayload payload{index, value};
        broadcast(Message::ParameterValue, Message::getCategory(), &payload);
    }
    return result;
}

Pyravin::Result KavaroModuleEditor::setAudioProcessorParameterValueInRange(int index, float value,
                                                                           bool withGesture)
{
    auto result = Pyravin::juce_ext::AudioProcessorEditor::setAudioProcessorParameterValueInRange(
        index, value, withGesture);
    if (result.isSuccess())
    {
        // Reads the value back instead of sending the argument, which is in the parameter's own
        // range; the message thus carries the same scale as the one from
        // setAudioProcessorParameterValue.
        ParameterValuePayload payload{index, getAudioProcessorParameterValue(index)};
        broadcast(Message::ParameterValue, Message::getCategory(), &payload);
    }
    return result;
}

Pyravin::Result KavaroModuleEditor::setAudioProcessorMetadataValue(const Pyravin::String& key,
                                                                   const Pyravin::Variant& value,
                                                                   bool withGesture)
{
    auto result =
        Pyravin::juce_ext::AudioProcessorEditor::setAudioProcessorMetadataValue(key, value, withGesture);
    if (result.isSuccess())
    {
        MetadataValuePayload payload{key, value};
        broadcast(Message::MetadataValue, Message::getCategory(), &payload);
    }
    return result;
}

void KavaroModuleEditor::onControlledInstanceAdded(Pyravin::ProgrammableComponent* instance)
{
    // A control bound beyond the model's parameters has no default or name to take.
    const int count = instance->getNumParameters();
    for (auto& [slider, index] : sliderBindings)
    {
        if (index < 0 || index >= count)
            continue;
        // The default is taken as a fraction of the slider's range: with a range of 0 to 10 and a
        // default of 0.25, the return value is 0 + 10 * 0.25 = 2.5.
        const double value =
            slider->getMinimum() + (slider->getMaximum() - slider->getMinimum()) *
                                       static_cast<double>(instance->getParameterDefaultValue(index));
        // The modifier makes a single click with Alt held return to the default as well as a
        // double click.
        slider->setDoubleClickReturnValue(true, value, juce::ModifierKeys::altModifier);
        slider->setTitle(getAudioProcessorParameterName(index).toJuceString());
    }
    for (auto& [button, index] : buttonBindings)
        if (index >= 0 && index < count)
            button->setTitle(getAudioProcessorParameterName(index).toJuceString());
}

void KavaroModuleEditor::onMidiLearn(const Pyravin::MidiLearnRequest& request)
{
    // The request is const, so a local copy of its data is what gets broadcast. A scope other than
    // 0 or 1 sends nothing.
    auto data = request.data;
    if (request.scope == 0)
        broadcast(Message::MidiLearnPreset, Message::getCategory(), &data);
    else if (request.scope == 1)
        broadcast(Message::MidiLearnGlobal, Message::getCategory(), &data);
}
