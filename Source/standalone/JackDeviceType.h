#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

/**
    The program's JACK driver: JUCE's, with two differences.

    - Each scan first routes libjack's messages to JackLibraryMessages, so that a start without a JACK server
      writes nothing of libjack's to the terminal.
    - Only the ticked inputs reach the program. JUCE's device registers an input port for every port of the
      chosen input client and passes on every one that is connected, ticked or not: a port connected from
      outside (another program's output, a patchbay) would play though its box in "Audio/MIDI Settings" is
      unticked. Its devices here pass on the connected inputs that were ticked when the device was opened, and
      report only those as active.
*/
class JackDeviceType : public juce::AudioIODeviceType, private juce::AudioIODeviceType::Listener
{
public:
    /** jack: JUCE's JACK driver. */
    explicit JackDeviceType(std::unique_ptr<juce::AudioIODeviceType> jack);
    ~JackDeviceType() override;

    void scanForDevices() override;
    juce::StringArray getDeviceNames(bool wantInputNames) const override;
    int getDefaultDeviceIndex(bool forInput) const override;
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override;
    juce::AudioIODevice* createDevice(const juce::String& outputDeviceName,
                                      const juce::String& inputDeviceName) override;

private:
    void audioDeviceListChanged() override;

    std::unique_ptr<juce::AudioIODeviceType> jack;
};
