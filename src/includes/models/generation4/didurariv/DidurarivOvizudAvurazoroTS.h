#pragma once

#include "devices/stages/DiodeClippingOpAmpStage.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTSInputBuffer.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTSOutputBuffer.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTSToneLevelCircuit.h"
#include "pyravin_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "pyravin_dsp/filters/DCFilter.h"
#include "pyravin_dsp/filters/FilterParameterChangeSmoother.h"

#include <atomic>
#include <cstdint>

namespace Pyravin
{

/**
    TS-type overdrive built into the amplifier, at circuit level in double precision: input emitter
    follower, DC blocker (100 rad/s), non-inverting op-amp stage with antiparallel diodes in its
    feedback (gain resistor 51 kohm + 500 kohm x Drive taper), the tone and level network whose
    controls glide at about 44.1 kHz updates, the 4.5 V bias back, and the output emitter follower.

    Parameters (0 to 1): 0 "Status", 1 "Drive", 2 "Tone", 3 "Level".
*/
class DidurarivOvizudAvurazoroTS : public ProgrammableSpecializedAudioProcessor<double>
{
public:
    enum Parameter
    {
        statusParameter,
        driveParameter,
        toneParameter,
        levelParameter,
        numParameters
    };

    using Smoother = FilterParameterChangeSmoother<double, ParametricIIRFilter<double, 4, 3>>;

    DidurarivOvizudAvurazoroTS(const String& name, float sampleRate);
    ~DidurarivOvizudAvurazoroTS() override = default;

    /** Gain resistor of the clipping stage for a "Drive" value (ohm). */
    static double gainResistorOf(float drive) noexcept;

    const Smoother& getToneLevelSmoother() const noexcept { return toneLevelSmoother; }

    /** The block loop's forms: the widest the processor runs, or the baseline's (both give the same bits). */
    enum class LoopForm
    {
        best,
        baseline
    };
    void setLoopForm(LoopForm form) noexcept { loopForm = form; }
    /** The gain resistor the hook staged last (ohm); the audio thread takes it over at its next block. */
    double getGainResistor() const noexcept { return stagedGainResistor.load(std::memory_order_relaxed); }

protected:
    void onSampleRateChange(float newSampleRate) override;
    void onMemoryReset() override;
    void onProcessMono(const double* input, double* output, int numSamples) override;
    void onParameterValueChange(int index, float value) override;

private:
    static constexpr double bias = 4.5;

    /** Applies the controls the parameter hook staged; runs on the audio thread at a block start. */
    void takeOverControls() noexcept;

    /** The block's loop; the wide form is the same loop for processors with AVX-512 (same bits). */
    void processParts(const double* input, double* output, int numSamples) noexcept;
    void processPartsBaseline(const double* input, double* output, int numSamples) noexcept;
    void processPartsWide(const double* input, double* output, int numSamples) noexcept;

    DidurarivOvizudAvurazoroTSInputBuffer inputBuffer;
    DiodeClippingOpAmpStage clippingStage;
    Smoother toneLevelSmoother;
    DidurarivOvizudAvurazoroTSOutputBuffer outputBuffer;
    DCFilter dcBlocker;
    double gainResistor = 51000.0;

    // Staged by the parameter hook on any thread, taken over by the audio thread.
    std::atomic<double> stagedGainResistor{51000.0};
    std::atomic<float> stagedTone{0.5f};
    std::atomic<float> stagedLevel{0.5f};
    std::atomic<uint32_t> stagedVersion{0};
    uint32_t takenVersion = 0;
    LoopForm loopForm = LoopForm::best;
};

} // namespace Pyravin
