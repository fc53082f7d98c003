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

protected:
    /** For a processor made of instances of another one: takes the instance's modes, registers its
        parameters and metadata as its own and loads them as the current program. */
    void mirror(const ProgrammableSpecializedAudioProcessor& instance)
    {
        this->setMasterProcessingMode(instance.getMasterProcessingMode(), true);
        this->setProcessingMode(instance.getProcessingMode());
        this->setRoutingMode(instance.getRoutingMode());
        for (int i = 0; i < instance.getNumParameters(); ++i)
            this->registerParameter(i, instance.getParameterName(i), instance.getParameterDefaultValue(i),
                                    instance.getParameterRange(i));
        for (ParametricComponent::MetadataMap::Iterator it(instance.getMetadata()); it.hasNext();)
        {
            const auto& entry = it.next();
            this->registerMetadata(entry.key, entry.value.value);
        }
        this->reloadProgram();
    }
};

} // namespace Pyravin
