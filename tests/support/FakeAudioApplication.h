/*
 * Records what a GUI does to its parameters as lines of text that a test can compare. The
 * constructor makes the object a listener of each parameter it creates, so value changes and
 * gestures arrive at the two private callbacks, which append to log. The program has entries with
 * the same indices and defaults, but parameter changes are not carried over to it. The log has no
 * lock, so parameters should be changed and the log read on one thread.
 */
#pragma once

// A stand-in for the application object in GUI tests: a JUCE processor with plain float host parameters
// (defaults 0, 0.25, 0.5, 0.75, 0, ...) whose change gestures and values are logged in order, plus the
// current program and metadata setter the editors reach through EditorApplicationAccess.

#include "pyravin_components/programs/Program.h"
#include "pyravin_core/text/JuceStringBridge.h"
#include "pyravin_gui_basics/editors/EditorApplicationAccess.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace PyravinTest
{

class FakeAudioApplication : public juce::AudioProcessor,
                             public Pyravin::juce_ext::EditorApplicationAccess,
                             private juce::AudioProcessorParameter::Listener
{
public:
    explicit FakeAudioApplication(int numParameters) : program("Current", numParameters, "", "")
    {
        for (int i = 0; i < numParameters; ++i)
        {
            // Repeats every four parameters, so neighbours start at different values: parameter 5
            // gets 0.25 * (5 % 4) = 0.25.
            const float defaultValue = 0.25f * static_cast<float>(i % 4);
            auto* parameter =
                new juce::AudioParameterFloat(juce::ParameterID("p" + juce::String(i), 1),
                                              "Parameter " + juce::String(i), 0.0f, 1.0f, defaultValue);
            // The processor takes ownership here, which is why the parameter is created with plain
            // new and not deleted in this class.
            addParameter(parameter);
            parameter->addListener(this);
            program.registerParameter(i, Pyravin::String("Program parameter ") + i, defaultValue,
                                      Pyravin::Range<float>{});
        }
    }

    ~FakeAudioApplication() override
    {
        // The parameters belong to the base class and outlive this part of the object, so the
        // listener is taken off them first.
        for (auto* parameter : getParameters())
            parameter->removeListener(this);
    }

    juce::StringArray log;
    Pyravin::Program program;
    Pyravin::String lastMetadataKey;

    const Pyravin::Program& getEditorCurrentProgram() const override { return program; }
    // Always reports success and keeps only the key; the value is dropped, and a later call
    // overwrites the key.
    Pyravin::Result setEditorMetadataValue(const Pyravin::String& key, const Pyravin::Variant&) override
    {
        lastMetadataKey = key;
        return Pyravin::Result(true, "Set", 0);
    }

    const juce::String getName() const override { return "Fake"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return "Default"; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

private:
    void parameterValueChanged(int index, float value) override
    {
        // Four decimals make the text predictable: parameter 1 set to 0.5 logs "value 1 0.5000".
        // The range is 0 to 1, so the normalised value received here equals the parameter's own
        // value.
        log.add("value " + juce::String(index) + " " + juce::String(value, 4));
    }
    void parameterGestureChanged(int index, bool starting) override
    {
        // A drag with one change reads "begin 1", "value 1 0.5000", "end 1", so a test can check
        // that changes fall inside a gesture.
        log.add((starting ? "begin " : "end ") + juce::String(index));
    }
};

} // namespace PyravinTest
