#pragma once

#include "pyravin_audio/processors/AudioProcessor.h"
#include "pyravin_components/midi/MidiLearnRequest.h"
#include "pyravin_components/parameters/ProgrammableComponent.h"
#include "pyravin_gui_basics/editors/AudioApplicationEditor.h"

#include <list>
#include <memory>

namespace Pyravin::juce_ext
{

/** Base of the editors that show processor instances (every model panel): the getters read the first
    controlled processor, the metadata setter and the reset act on every one. The idle step polls the
    application's audio settings and reports each change once. Setters answer fixed texts and never throw. */
class AudioProcessorEditor : public juce::Component,
                             public juce::Slider::Listener,
                             public juce::Button::Listener,
                             public juce::ComboBox::Listener,
                             public MidiLearnListener
{
public:
    explicit AudioProcessorEditor(AudioApplicationEditor* masterEditor);
    ~AudioProcessorEditor() override;

    void resized() override { onResize(); }

    virtual void idle(bool force);
    void sliderValueChanged(juce::Slider*) override {}
    void buttonClicked(juce::Button*) override {}
    void comboBoxChanged(juce::ComboBox*) override {}
    virtual Result setAudioProcessorMetadataValue(const String& key, const Variant& value, bool withGesture);
    virtual void onControlledInstanceAdded(ProgrammableComponent*) {}
    virtual void onControlledInstanceRemoved(ProgrammableComponent*) {}
    virtual void onSampleRateChange(float) {}
    virtual void onBlockSizeChange(int) {}
    virtual void onLatencyChange(int) {}
    virtual void onTailLengthChange(int) {}
    virtual void onRoutingModeChange(Pyravin::AudioProcessor::RoutingMode::Value) {}
    virtual void onProcessingModeChange(Pyravin::AudioProcessor::ProcessingMode::Value) {}
    virtual void onIdle() {}
    virtual void onResize() {}

    void setMasterEditor(AudioApplicationEditor* editor);
    AudioApplicationEditor* getMasterEditor() const noexcept { return masterEditor; }
    juce::AudioProcessor* getAudioApplication() const;

    void addControlledInstance(ProgrammableComponent* instance);
    void resetControlledInstances();
    int getNumControlledInstances() const noexcept { return static_cast<int>(controlledInstances.size()); }

    void setResizable(int width, int height);
    void resizeToReferenceSize();
    ComponentResizeHelper* getResizeHelper() const noexcept { return resizeHelper.get(); }
    bool isSkippingNextIdleCall() const;

    const String& getAudioProcessorParameterName(int index) const;
    float getAudioProcessorParameterValue(int index) const;

protected:
    int idleDivider = 1;
    uint64_t idleCounter = 0;

private:
    void copyAudioSettings();

    /** In the order added; the first is the one the getters read. */
    std::list<ProgrammableComponent*> controlledInstances;
    float sampleRate = 44100.0f;
    int blockSize = 0;
    float latency = 0.0f;
    int tailLength = 0;
    int processingMode = Pyravin::AudioProcessor::ProcessingMode::Process;
    int routingMode = Pyravin::AudioProcessor::RoutingMode::Mono;
    AudioApplicationEditor* masterEditor = nullptr;
    std::unique_ptr<ComponentResizeHelper> resizeHelper;
};

} // namespace Pyravin::juce_ext
