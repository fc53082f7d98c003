#pragma once

#include "devices/SpeakerReactiveLoad.h"
#include "pyravin_audio/processors/ProgrammableSpecializedAudioProcessor.h"

#include <atomic>
#include <cstdint>

namespace Pyravin
{

/**
    Common base of the amplifier models: an amplifier split into a preamp and a power amp
    that runs as a whole head, as its preamp alone or as its power amp alone (the circuit
    mode), each followed by its own output scale that brings circuit voltages to the
    chain's level, and that receives the loudspeaker load the cabinet stage measures.
*/
template <typename T>
class AmpSimulatorProcessor : public ProgrammableSpecializedAudioProcessor<T>
{
public:
    struct CircuitMode
    {
        enum Value : int32_t
        {
            Head = 0,     // preamp, then power amp
            Preamp = 1,   // preamp only
            PowerAmp = 2, // power amp only
            numModes = 3
        };
    };

    AmpSimulatorProcessor(const String& name, int numParameters, int numInputs, int numOutputs,
                          float sampleRate)
        : ProgrammableSpecializedAudioProcessor<T>(name, numParameters, numInputs, numOutputs, sampleRate)
    {
    }

    ~AmpSimulatorProcessor() override = default;

    virtual typename CircuitMode::Value getCircuitMode() const
    {
        return static_cast<typename CircuitMode::Value>(circuitMode.load(std::memory_order_relaxed));
    }

    /** The mode's output scale; 0 for a value that is not a mode. */
    virtual double getOutputScalingFactor(typename CircuitMode::Value mode) const
    {
        return isMode(mode) ? modes[mode].scale : 0.0;
    }

    /** Takes effect with the next block; a value that is not a mode is ignored. */
    virtual void setCircuitMode(typename CircuitMode::Value mode)
    {
        if (isMode(mode))
            circuitMode.store(mode, std::memory_order_relaxed);
    }

    virtual void setOutputScalingFactor(typename CircuitMode::Value mode, double scale)
    {
        if (isMode(mode))
            modes[mode].scale = scale;
    }

    virtual void setSpeakerLoad(const SpeakerReactiveLoad&) {}

    virtual void onProcessPreamp(const T* input, T* output, int numSamples)
    {
        copy(input, output, numSamples);
    }

    virtual void onProcessPoweramp(const T* input, T* output, int numSamples)
    {
        copy(input, output, numSamples);
    }

    /** The preamp into the output block, then the power amp in place on it. */
    virtual void onProcessHead(const T* input, T* output, int numSamples)
    {
        onProcessPreamp(input, output, numSamples);
        onProcessPoweramp(output, output, numSamples);
    }

protected:
    void onProcessMono(const T* input, T* output, int numSamples) override
    {
        const Row& row = modes[circuitMode.load(std::memory_order_relaxed)];
        (this->*row.stage)(input, output, numSamples);
        const double scale = row.scale;
        for (int i = 0; i < numSamples; ++i)
            output[i] = static_cast<T>(output[i] * scale);
    }

private:
    using Stage = void (AmpSimulatorProcessor::*)(const T*, T*, int);

    struct Row
    {
        Stage stage;
        double scale;
    };

    static bool isMode(int mode) noexcept { return mode >= 0 && mode < CircuitMode::numModes; }

    static void copy(const T* input, T* output, int numSamples) noexcept
    {
        if (input != output)
            for (int i = 0; i < numSamples; ++i)
                output[i] = input[i];
    }

    Row modes[CircuitMode::numModes] = {{&AmpSimulatorProcessor::onProcessHead, 0.001},
                                        {&AmpSimulatorProcessor::onProcessPreamp, 1.0},
                                        {&AmpSimulatorProcessor::onProcessPoweramp, 0.001}};
    std::atomic<int32_t> circuitMode{CircuitMode::Head};
};

} // namespace Pyravin
