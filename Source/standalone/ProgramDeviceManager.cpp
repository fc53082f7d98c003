/*
 * Lets JUCE list its audio drivers, then hands the JACK entry to the program's own type, which
 * takes its slot.
 */
#include "standalone/ProgramDeviceManager.h"

#include "standalone/JackDeviceType.h"

void ProgramDeviceManager::createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    juce::AudioDeviceManager::createAudioDeviceTypes(types);
    for (int i = 0; i < types.size(); ++i)
        if (types[i]->getTypeName() == "JACK")
        {
            // Taken out without being deleted; the same index keeps the order of drivers.
            std::unique_ptr<juce::AudioIODeviceType> jack(types.removeAndReturn(i));
            types.insert(i, new JackDeviceType(std::move(jack)));
            break;
        }
}
