#pragma once

#include "models/reverb/GriesingerPlateReverb.h"
#include "pyravin_audio/crossfade/ProcessorCrossfader.h"
#include "pyravin_audio/processors/PendingSettings.h"
#include "pyravin_audio/processors/ProgrammableSpecializedAudioProcessor.h"

#include <atomic>

namespace Pyravin
{

/**
    The "Digital Reverb" effect: the plate reverberator (GriesingerPlateReverb) with input and output levels
   in dB, linear dry and wet levels, and a tail that rings out under the dry signal for 30 s when the effect
   is switched off with "Tail Spillover" on. Two engines sit in a processor crossfader; no parameter is
    crossfaded, so every setting reaches both engines alike.

    Parameters (0 to 1): 0 "Status", 1 "Input Level", 2 "Output Level", 3 "Dry Level", 4 "Wet Level",
    5 "Pre Delay", 6 "Early Reflections", 7 "Damping", 8 "Density", 9 "Time", 10 "Modulation Depth",
    11 "Modulation Rate", 12 "HPF Frequency", 13 "LPF Frequency", 14 "Tail Spillover".

    Thread hand-over: parameter hooks run on the message thread or, for MIDI bindings, on the audio thread.
    Engine settings and memory clears are published as atomics and taken by the audio thread at the start of
    its next block, so the engines are only ever touched by the thread that processes them (or during
    configuration: sample rate, block size, memory reset).
*/
class PlateReverb : public ProgrammableSpecializedAudioProcessor<double>
{
public:
    using Engine = GriesingerPlateReverb<double>;

    enum Parameter
    {
        statusParameter,
        inputLevelParameter,
        outputLevelParameter,
        dryLevelParameter,
        wetLevelParameter,
        preDelayParameter,
        earlyReflectionsParameter,
        dampingParameter,
        densityParameter,
        timeParameter,
        modulationDepthParameter,
        modulationRateParameter,
        hpfFrequencyParameter,
        lpfFrequencyParameter,
        tailSpilloverParameter,
        numParameters
    };

    /** How long a spill-over tail rings before the effect falls to Bypass. */
    static constexpr float tailMillis = 30000.0f;

    PlateReverb(const String& name, float sampleRate);

    /** The engine id a parameter drives, or -1 for the parameters the model handles itself. */
    static int engineIdOf(int parameter) noexcept;

    /** The engine that renders (engine A); its settings follow published changes at each block start. */
    const Engine& getEngine() noexcept { return crossfader.getActive(); }
    const Engine& getStandbyEngine() noexcept { return crossfader.getStandby(); }
    int getFadeLength() const noexcept { return crossfader.getFadeLength(); }
    int getFadeBufferCapacity() const noexcept { return crossfader.getFadeBufferCapacity(); }
    double getInputLevelGain() const noexcept { return inputLevelGain.load(std::memory_order_relaxed); }
    double getOutputLevelGain() const noexcept { return outputLevelGain.load(std::memory_order_relaxed); }

protected:
    void onSampleRateChange(float newSampleRate) override;
    void onBlockSizeChange(int newBlockSize) override;
    void onMemoryReset() override;
    void onMasterProcessingModeAboutToChange(ProcessingMode::Value mode, bool immediate) override;
    void onMasterProcessingModeChange(ProcessingMode::Value mode) override;
    void onProcessMono(const double* in, double* out, int numSamples) override;
    void onProcessMonoToStereo(const double* in, double* outLeft, double* outRight, int numSamples) override;
    void onProcessStereo(const double* inLeft, const double* inRight, double* outLeft, double* outRight,
                         int numSamples) override;
    void onParameterValueChange(int index, float value) override;

private:
    /** Clears both engines at the next block start (a switch-off may come while a block runs). */
    void requestMemoryClear() noexcept { clearRequested.store(true, std::memory_order_release); }

    /** Block start: pending clears and settings reach both engines. */
    void takePendingChanges() noexcept;

    bool isOn(int parameter) const { return getParameterValue(parameter) >= 0.5f; }

    ProcessorCrossfader<Engine, double> crossfader;
    std::atomic<double> inputLevelGain{1.0};
    std::atomic<double> outputLevelGain{1.0};
    PendingSettings<double, Engine::numParameterIds> pendingSettings;
    std::atomic<bool> clearRequested{false};
};

} // namespace Pyravin
