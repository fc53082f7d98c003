/*
 * Carries parameter changes from the hook to a mono gate and runs that gate block by block. The
 * hook publishes values in dB or ms without touching the gate; takePendingChanges() moves them in
 * at construction, before a rate change and at the start of each block. Status skips this path and
 * sets the processing mode directly.
 */
#include "models/gate/NoiseGate.h"

namespace Pyravin
{

NoiseGate::NoiseGate(const String& name, float sampleRate)
    : ProgrammableSpecializedAudioProcessor<double>(name, numParameters, 1, 1, sampleRate)
{
    const auto linear = [](float start, float end)
    { return Range<float>{start, end, ScaleType::Linear, 0.0f, 0.0f, true, true}; };
    registerParameter(statusParameter, String("Status"), 1.0f, linear(0.0f, 1.0f));
    // The default is a position in the range, not a level: -90 + 0.4 * 90 = -54 dB.
    registerParameter(thresholdParameter, String("Threshold"), 0.4f, linear(-90.0f, 0.0f));
    registerParameter(attackParameter, String("Attack"), 0.1f, linear(0.01f, 50.0f));
    registerParameter(decayParameter, String("Decay"), 0.25f, linear(1.0f, 200.0f));
    // The gate runs at the processor's rate with the registered defaults from the start.
    gate.setSampleRate(sampleRate);
    reloadProgram();
    takePendingChanges();
}

void NoiseGate::onParameterValueChange(int index, float value)
{
    if (index == statusParameter)
        setProcessingMode(value >= 0.5f ? ProcessingMode::Process : ProcessingMode::Bypass);
    else if (index > statusParameter && index < numParameters)
        pending.publish(index, static_cast<double>(getParameterValueInRange(index)));
}

void NoiseGate::takePendingChanges() noexcept
{
    pending.take(
        [this](int index, double value)
        {
            if (index == thresholdParameter)
                gate.setThreshold(value);
            else if (index == attackParameter)
                gate.setAttack(value);
            else if (index == decayParameter)
                gate.setRelease(value);
        });
}

void NoiseGate::onSampleRateChange(float newSampleRate)
{
    // Waiting settings go in first, so the gate gets the new rate with its newest threshold and
    // times.
    takePendingChanges();
    gate.setSampleRate(newSampleRate);
}

void NoiseGate::onMemoryReset()
{
    gate.resetMemory();
}

void NoiseGate::onProcessMono(const double* in, double* out, int numSamples)
{
    takePendingChanges();
    gate.processBlock(in, out, numSamples);
}

} // namespace Pyravin
