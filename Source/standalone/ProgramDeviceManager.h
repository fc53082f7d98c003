#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** JUCE's device manager with the program's own JACK driver (JackDeviceType) in place of JUCE's; the other
    drivers are JUCE's. */
class ProgramDeviceManager : public juce::AudioDeviceManager
{
protected:
    void createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types) override;
};
