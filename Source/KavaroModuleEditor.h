#pragma once

#include "pyravin_core/messaging/MessageBroadcaster.h"
#include "pyravin_gui_basics/editors/AudioProcessorEditor.h"

#include <unordered_map>

/** Base of every model panel. A model editor binds its sliders and buttons to its model's parameter
    indices; a user change sets the parameter on both processors of the slot and is broadcast, every idle
    step rewrites the controls from the first processor, and the controls' MIDI learn requests and metadata
    changes are broadcast too. Messages carry the category "KavaroModuleEditor". */
class KavaroModuleEditor : public Pyravin::juce_ext::AudioProcessorEditor, public Pyravin::MessageBroadcaster
{
public:
    struct Message
    {
        enum Type : int32_t
        {
            ParameterValue = 0,
            MetadataValue = 1,
            MidiLearnPreset = 2,
            MidiLearnGlobal = 3
        };
        static const char* getCategory();
    };

    struct ParameterValuePayload
    {
        int32_t index;
        float value;
    };

    struct MetadataValuePayload
    {
        Pyravin::String key;
        Pyravin::Variant value;
    };

    KavaroModuleEditor(Pyravin::juce_ext::AudioApplicationEditor* masterEditor, int numParameters,
                       const Pyravin::ParameterBinder* binder);
    ~KavaroModuleEditor() override;

    void addControlAndBind(juce::Slider* slider, int parameterIndex, bool visible, bool midiLearnable);
    void addControlAndBind(juce::Button* button, int parameterIndex, bool visible, bool midiLearnable);

    void idle(bool force) override;
    void sliderValueChanged(juce::Slider* slider) override;
    void buttonClicked(juce::Button* button) override;
    Pyravin::Result setAudioProcessorParameterValue(int index, float value, bool withGesture) override;
    Pyravin::Result setAudioProcessorParameterValueInRange(int index, float value, bool withGesture) override;
    Pyravin::Result setAudioProcessorMetadataValue(const Pyravin::String& key, const Pyravin::Variant& value,
                                                   bool withGesture) override;
    void onControlledInstanceAdded(Pyravin::ProgrammableComponent* instance) override;
    void onMidiLearn(const Pyravin::MidiLearnRequest& request) override;

private:
    void enableMidiLearn(juce::Component& control, int parameterIndex, bool midiLearnable);

    std::unordered_map<juce::Slider*, int> sliderBindings;
    std::unordered_map<juce::Button*, int> buttonBindings;
};
