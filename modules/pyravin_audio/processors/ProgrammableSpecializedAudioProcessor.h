#pragma once

#include "pyravin_audio/processors/SpecializedAudioProcessor.h"
#include "pyravin_components/parameters/ProgrammableComponent.h"

namespace Pyravin
{

/**
 * A processor computing in T that is also a programmable component: a current and a prototype program of
 * parameters and metadata. The two sides meet only in the derived model, whose parameter hooks drive its DSP
 * and its own processing mode. Destruction runs the component part first, then the scratch and the
 * processor part; deleting through either base deletes the whole object.
 */
template <typename T>
class ProgrammableSpecializedAudioProcessor : public SpecializedAudioProcessor<T>,
                                              public ProgrammableComponent
{
public:
    ProgrammableSpecializedAudioProcessor(const String& name, int numParameters, int numInputChannels,
                                          int numOutputChannels, float sampleRate)
        : SpecializedAudioProcessor<T>(numInputChannels, numOutputChannels, sampleRate),
          ProgrammableComponent(name, numParameters)
    {
    }

    ~ProgrammableSpecializedAudioProcessor() override = default;
};

} // namespace Pyravin
