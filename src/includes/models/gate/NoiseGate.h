#pragma once

#include "pyravin_audio/dynamics/Gate.h"
#include "pyravin_audio/processors/PendingSettings.h"
#include "pyravin_audio/processors/ProgrammableSpecializedAudioProcessor.h"

namespace Pyravin
{

/**
    The noise gate of the chain's front end: a sample-by-sample gate whose gain glides towards 1 with the
    attack time while the magnitude of the current sample exceeds the threshold and towards 0 with the decay
    time otherwise (Gate). One input, one output, mono.

    Parameters (0 to 1): 0 "Status", 1 "Threshold" (-90 to 0 dB), 2 "Attack" (0.01 to 50 ms), 3 "Decay"
    (1 to 200 ms). The registered defaults (-54 dB, 5.009 ms, 50.75 ms) are in force from construction.

    Threshold and time constants are published by the parameter hooks and taken by the audio thread at the
    start of its next block; sample-rate changes and memory resets are configuration.
*/
class NoiseGate : public ProgrammableSpecializedAudioProcessor<double>
{
public:
    enum Parameter
    {
        statusParameter,
        thresholdParameter,
        attackParameter,
        decayParameter,
        numParameters
    };

    NoiseGate(const String& name, float sampleRate);

    /** The gate as the audio thread holds it; read it between blocks. */
    const Gate<double>& getGate() const noexcept { return gate; }

protected:
    void onSampleRateChange(float newSampleRate) override;
    void onMemoryReset() override;
    void onProcessMono(const double* in, double* out, int numSamples) override;
    void onParameterValueChange(int index, float value) override;

private:
    void takePendingChanges() noexcept;

    Gate<double> gate;
    PendingSettings<double, numParameters> pending;
};

} // namespace Pyravin
