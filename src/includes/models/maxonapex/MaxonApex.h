#pragma once

#include "devices/stages/DiodeClippingOpAmpStage.h"
#include "models/maxonapex/MaxonApexInputBuffer.h"
#include "models/maxonapex/MaxonApexToneLevelOutputBuffer.h"
#include "pyravin_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "pyravin_dsp/factorizer/FilterFactorizerInstances.h"

#include <atomic>
#include <memory>

namespace Pyravin
{

/**
    Maxon Dado 808 overdrive, circuit by circuit, sample by sample in double precision: the input buffer
    (a second-order high-pass in direct form I), the non-inverting op-amp stage with the antiparallel
    diode pair in its feedback (solved per sample by Newton's method), and the tone, level and output
    network, run by the filter factorizer as first- and second-order sections that crossfade linearly
    over 10 ms to a new cascade. The chain runs it oversampled (at four times 44.1 and 48 kHz).

    Parameters (0 to 1): 0 "Status", 1 "Overdrive" (the stage's gain resistor, 58 kohm to 1.058 Mohm),
    2 "Tone", 3 "Balance" (output level).

    Thread hand-over: the gain resistor reaches the audio thread as an atomic value that the stage takes
    over at the start of the next block; tone and balance travel through the factorizer's published sets.
*/
class MaxonApex : public ProgrammableSpecializedAudioProcessor<double>
{
public:
    enum Parameter
    {
        statusParameter,
        overdriveParameter,
        toneParameter,
        balanceParameter,
        numParameters
    };

    MaxonApex(const String& name, float sampleRate);
    ~MaxonApex() override = default;

    /** The Overdrive law: x / (-4.5 x + 5.5) in single precision, times 1 Mohm, plus 58 kohm. */
    static double gainResistorOf(float overdrive) noexcept;

    /** The gain resistor the parameter hook last set (ohm). */
    double getGainResistor() const noexcept { return gainResistor.load(std::memory_order_relaxed); }
    DiodeClippingOpAmpStage& getStage() noexcept { return stage; }
    DadoToneFactorizer& getFactorizer() noexcept { return *factorizer; }
    const MaxonApexToneLevelOutputBuffer& getToneFilter() const noexcept
    {
        return *static_cast<const MaxonApexToneLevelOutputBuffer*>(factorizer->filter);
    }

protected:
    void onSampleRateChange(float newSampleRate) override;
    void onMemoryReset() override;
    void onProcessMono(const double* in, double* out, int numSamples) override;
    void onParameterValueChange(int index, float value) override;

private:
    void takeOverGainResistor() noexcept;

    MaxonApexInputBuffer inputBuffer;
    DiodeClippingOpAmpStage stage;
    std::unique_ptr<DadoToneFactorizer> factorizer;

    std::atomic<double> gainResistor;
    double stageGainResistor;
};

} // namespace Pyravin
