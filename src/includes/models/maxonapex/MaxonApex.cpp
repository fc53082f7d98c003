/*
 * Runs each mono block through an input buffer, a diode clipping stage and a tone and level
 * network, one after the other in the output buffer. The overdrive setting crosses to the audio
 * side as one atomic resistor value, which is compared with the stage's own copy at the start of a
 * block. Tone and balance go directly to the factorizer.
 */
#include "models/maxonapex/MaxonApex.h"

#include "models/maxonapex/MaxonApexData.h"
#include "models/maxonapex/MaxonApexDiodeModels.h"

#include <cmath>

namespace Pyravin
{

namespace
{
using namespace MaxonApexData;
} // namespace

MaxonApex::MaxonApex(const String& name, float sampleRate)
    : ProgrammableSpecializedAudioProcessor<double>(name, numParameters, 1, 1, sampleRate),
      inputBuffer(sampleRate),
      stage(MaxonApexDiodeModels::shockleyModel, clippingStage.gainResistor, clippingStage.resistor,
            clippingStage.capacitor1, clippingStage.capacitor2, static_cast<double>(sampleRate)),
      factorizer(
          makeCircuitFactorizer<DadoToneFactorizer>(new MaxonApexToneLevelOutputBuffer(0.0, sampleRate))),
      gainResistor(clippingStage.gainResistor), stageGainResistor(clippingStage.gainResistor)
{
    const Range<float> normalised{0.0f, 1.0f, ScaleType::Linear, 0.0f, 0.0f, true, true};
    for (int index = 0; index < numParameters; ++index)
        registerParameter(index, String(parameters[index].name), parameters[index].defaultValue, normalised);
    reloadProgram();
    // Both resistor copies start at the value the stage was built with, so this touches the stage
    // only if another value has been stored since.
    takeOverGainResistor();
}

double MaxonApex::gainResistorOf(float overdrive) noexcept
{
    // Bends the knob travel: 0 stays 0, 0.5 becomes about 0.154 and 1 stays 1, giving 58 kohm,
    // about 212 kohm and 1.058 Mohm. Over that range the denominator runs from 5.5 down to 1, so
    // it cannot reach zero.
    const float r = overdrive / (-4.5f * overdrive + 5.5f);
    return static_cast<double>(r) * gainPotentiometer + gainSeriesResistor;
}

void MaxonApex::onParameterValueChange(int index, float value)
{
    switch (index)
    {
    case statusParameter:
        setProcessingMode(value >= 0.5f ? ProcessingMode::Process : ProcessingMode::Bypass);
        break;
    case overdriveParameter:
        // Relaxed order is enough because the resistor is a single value and no other data has to
        // become visible with it.
        gainResistor.store(gainResistorOf(value), std::memory_order_relaxed);
        break;
    case toneParameter:
        factorizer->setFilterParameter(MaxonApexToneLevelOutputBuffer::tone, value);
        break;
    case balanceParameter:
        factorizer->setFilterParameter(MaxonApexToneLevelOutputBuffer::balance, value);
        break;
    default:
        break;
    }
}

void MaxonApex::takeOverGainResistor() noexcept
{
    const double resistor = gainResistor.load(std::memory_order_relaxed);
    // Exact comparison works because the copy is the stored value itself, not a recomputed one; an
    // unchanged resistor skips the stage update.
    if (resistor == stageGainResistor)
        return;
    stageGainResistor = resistor;
    stage.setGainResistor(resistor);
}

void MaxonApex::onSampleRateChange(float newSampleRate)
{
    // All three stages must change together, as they process the same samples.
    inputBuffer.setSampleRate(newSampleRate);
    stage.setSampleRate(static_cast<double>(newSampleRate));
    factorizer->setSampleRate(newSampleRate);
}

void MaxonApex::onMemoryReset()
{
    inputBuffer.resetMemory();
    stage.resetMemory();
    factorizer->resetMemory();
}

void MaxonApex::onProcessMono(const double* in, double* out, int numSamples)
{
    // Taken over before any sample is solved, so one resistor value holds for the whole block.
    takeOverGainResistor();
    // The input buffer over the block first: alone, its recurrence keeps its history in registers, where
    // inside the clipping stage's loop it went through memory and slowed the solve. A non-finite sample
    // enters as silence, so it cannot stay in the input buffer's history.
    for (int i = 0; i < numSamples; ++i)
        out[i] = std::isfinite(in[i]) ? in[i] : 0.0;
    inputBuffer.process(out, out, numSamples);
    // The stage reads from the buffer it writes, so each sample has to be fetched before its
    // result is stored.
    stage.processFrom<false>([out](int i) { return out[i]; }, out, numSamples);
    factorizer->process(out, out, numSamples);
}

} // namespace Pyravin
