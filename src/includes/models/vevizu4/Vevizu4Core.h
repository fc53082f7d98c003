#pragma once

#include "models/vevizu4/RadialIR4DCabinetProcessor.h"
#include "pyravin_audio/convolution/VelvetNoiseReverbProcessor.h"
#include "pyravin_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "pyravin_core/threads/ConcurrentObject.h"
#include "pyravin_dsp/filters/VicanekFilter.h"

#include <atomic>

namespace Pyravin
{

/**
 * One voice of a built-in cabinet: the microphone-position cabinet (RadialIR4DCabinetProcessor), optional
 * velvet-noise late reflections, and three peak filters in series (matched second-order peaking sections
 * after Vicanek, computed in double precision), with a linear pan in the mono-to-stereo routing. 25
 * parameters (index: name): 0 "Status", 1 "X", 2 "Y", 3 "Z", 4 "W", 5 "Resonance", 6 "HPF", 7..18 the three
 * peaks' "Status", "Freq", "Gain" and "Q", 19 "LPF", 20 "Delay", 21 "Phase", 22 "Level", 23 "Panning",
 * 24 "Late Reflections".
 *
 * Parameter changes are applied on the thread that makes them: a microphone move rebuilds the cabinet's
 * kernel there; filter coefficients and stage switches are published and taken by the audio thread at the
 * start of its next block. Stages that are off (no late reflections, all peak gains at 0 dB) are not run.
 */
class Vevizu4Core : public ProgrammableSpecializedAudioProcessor<float>
{
public:
    using IRHandler = RadialIR4DCabinetIRHandler;

    enum Parameter
    {
        statusParameter = 0,
        xParameter = 1,
        yParameter = 2,
        zParameter = 3,
        wParameter = 4,
        resonanceParameter = 5,
        hpfParameter = 6,
        firstPeakParameter = 7, // per peak: status, frequency, gain, Q
        lpfParameter = 19,
        delayParameter = 20,
        phaseParameter = 21,
        levelParameter = 22,
        panningParameter = 23,
        lateReflectionsParameter = 24,
        numParameters = 25
    };

    static constexpr int numPeaks = 3;
    static constexpr float areaSize = 400.0f;

    Vevizu4Core(const IRHandler* grid, float sampleRate);
    ~Vevizu4Core() override = default;

    /** Registers the 25 parameters with their ranges and defaults on a programmable component. */
    static void registerParameters(ProgrammableComponent& component);

    /** Moves the microphone to the four coordinates at once (normalised values) with one kernel rebuild;
        the stored parameter values follow. */
    void setMicrophone(float x, float y, float z, float w);

    RadialIR4DCabinetProcessor& getRadialCabinet() noexcept { return radialCabinet; }
    VelvetNoiseReverbProcessor<float>& getLateReflections() noexcept { return lateReflections; }
    /** Whether the optional stages are switched on (as last published to the audio thread). */
    bool isLateReflectionsOn() const noexcept { return lateReflectionsOn; }
    bool arePeakFiltersOn() const noexcept { return peakFiltersOn; }
    float getPanning() const noexcept { return panning.load(std::memory_order_relaxed); }

protected:
    using ProgrammableSpecializedAudioProcessor<float>::onSampleRateChange;
    using ProgrammableSpecializedAudioProcessor<float>::onBlockSizeChange;
    using ProgrammableSpecializedAudioProcessor<float>::onProcessMono;
    using ProgrammableSpecializedAudioProcessor<float>::onProcessMonoToStereo;

    void onSampleRateChange(float newSampleRate) override;
    void onBlockSizeChange(int newBlockSize) override;
    void onMemoryReset() override;
    void onProcessMono(const float* in, float* out, int numSamples) override;
    void onProcessMonoToStereo(const float* in, float* outLeft, float* outRight, int numSamples) override;
    void onParameterValueChange(int index, float value) override;

private:
    /** A peak section's coefficients (a0 = 1) and dry/wet mix, as the audio thread takes them. */
    struct PeakCoefficients
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        float mix = 1.0f;
    };

    /** What the audio thread runs: the peak sections and which optional stages are on. */
    struct Stages
    {
        PeakCoefficients peak[numPeaks];
        bool peaks = false;
        bool lateReflections = false;
    };

    struct PeakMemory
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };

    void setPosition(float x, float y);
    void publishStages();
    void processPeakFilters(const Stages& active, float* buffer, int numSamples) noexcept;

    RadialIR4DCabinetProcessor radialCabinet;
    VelvetNoiseReverbProcessor<float> lateReflections;
    std::atomic<float> panning{0.5f};

    // Setting thread: the peak designs and stage switches it publishes.
    VicanekFilter<float> peakDesigns[numPeaks];
    bool lateReflectionsOn = false;
    bool peakFiltersOn = false;
    bool movingMicrophone = false;
    ConcurrentObject<Stages> stages;

    // Audio thread.
    PeakMemory peakMemories[numPeaks];
};

} // namespace Pyravin
