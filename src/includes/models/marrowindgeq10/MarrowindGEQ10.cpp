#include "models/marrowindgeq10/MarrowindGEQ10.h"

#include "models/marrowindgeq10/MarrowindGEQ10Data.h"

#include <cmath>

namespace Pyravin
{

namespace
{
using namespace MarrowindGEQ10Data;

MarrowindGEQ10SingleBandFilter makeBand(int index, float sampleRate)
{
    const Band& band = bands[index];
    return {band.resistor, band.capacitor1, band.capacitor2, band.shorted, sampleRate};
}

/** 10^(dB / 20), in single precision. */
float linearGainOf(float db) noexcept
{
    return std::pow(10.0f, db * 0.05f);
}

VicanekFilter<double> designOf(const VoicingFilter& settings, float sampleRate)
{
    VicanekFilter<double> filter;
    filter.sampleRate = sampleRate;
    filter.type = settings.type;
    filter.frequency = settings.frequencyHz;
    filter.Q = settings.q;
    filter.gain = linearGainOf(settings.gainDb);
    filter.outputGain = 1.0f;
    filter.mix = 1.0f;
    filter.option = false;
    filter.updateCoefficients();
    return filter;
}
} // namespace

MarrowindGEQ10::MarrowindGEQ10(const String& name, float sampleRate)
    : ProgrammableSpecializedAudioProcessor<double>(name, numParameters, 1, 1, sampleRate),
      inputFilter(constructionRate), bands{makeBand(0, sampleRate), makeBand(1, sampleRate),
                                           makeBand(2, sampleRate), makeBand(3, sampleRate),
                                           makeBand(4, sampleRate), makeBand(5, sampleRate),
                                           makeBand(6, sampleRate), makeBand(7, sampleRate),
                                           makeBand(8, sampleRate), makeBand(9, sampleRate)},
      outputFilter(constructionRate), subLowsDesign(designOf(MarrowindGEQ10Data::subLows, sampleRate))
{
    static_assert(MarrowindGEQ10Data::numBands == numBands);
    for (int stage = 0; stage < numHighNotchStages; ++stage)
    {
        highNotchDesign[stage] = designOf(MarrowindGEQ10Data::highNotch[stage], sampleRate);
        highNotch.insertLast(highNotchDesign[stage]);
    }
    subLows = subLowsDesign;

    for (const int index : MarrowindGEQ10Data::registrationOrder)
    {
        const ParameterRow& row = MarrowindGEQ10Data::parameters[index];
        registerParameter(
            index, String(row.name), row.defaultValue,
            Range<float>{row.rangeStart, row.rangeEnd, ScaleType::Linear, 0.0f, 0.0f, true, true});
    }
    reloadProgram();
    // The fixed networks start at 44.1 kHz; a model built for another rate runs all its stages at that rate.
    if (sampleRate != constructionRate)
        onSampleRateChange(sampleRate);
    publishCoefficients();
    takeOverCoefficients();
}

void MarrowindGEQ10::onParameterValueChange(int index, float value)
{
    if (index == statusParameter)
    {
        setProcessingMode(value >= 0.5f ? ProcessingMode::Process : ProcessingMode::Bypass);
        return;
    }
    if (index >= firstBandParameter && index < firstBandParameter + numBands)
    {
        bands[index - firstBandParameter].setParameter(0, value, true);
    }
    else if (index == subLowsParameter)
    {
        const float db = static_cast<float>(static_cast<double>(value) * subLowsMaxGainDb);
        subLowsDesign.gain = linearGainOf(db);
        subLowsDesign.updateCoefficients();
    }
    else if (index == highNotchParameter)
    {
        for (auto& stage : highNotchDesign)
            stage.mix = value;
    }
    else if (index == levelParameter)
    {
        levelGain = static_cast<double>(linearGainOf(getParameterValueInRange(levelParameter)));
    }
    else
    {
        return;
    }
    publishCoefficients();
}

void MarrowindGEQ10::publishCoefficients() noexcept
{
    Coefficients& next = coefficients.getSpare();
    next.input.copyFrom(inputFilter);
    for (int band = 0; band < numBands; ++band)
        next.bands[band].copyFrom(bands[band]);
    next.output.copyFrom(outputFilter);
    next.subLows.copyFrom(subLowsDesign);
    for (int stage = 0; stage < numHighNotchStages; ++stage)
        next.highNotch[stage].copyFrom(highNotchDesign[stage]);
    next.levelGain = levelGain;
    coefficients.publish();
}

void MarrowindGEQ10::takeOverCoefficients() noexcept
{
    if (!coefficients.hasNewState())
        return;
    const Coefficients& c = coefficients.acquire();
    c.subLows.copyTo(subLows);
    for (int stage = 0; stage < numHighNotchStages; ++stage)
        c.highNotch[stage].copyTo(highNotch[stage]);
    runningLevelGain = c.levelGain;
}

void MarrowindGEQ10::onSampleRateChange(float newSampleRate)
{
    inputFilter.setSampleRate(newSampleRate);
    for (auto& band : bands)
        band.setSampleRate(newSampleRate);
    subLowsDesign.sampleRate = newSampleRate;
    subLowsDesign.updateCoefficients();
    for (auto& stage : highNotchDesign)
    {
        stage.sampleRate = newSampleRate;
        stage.updateCoefficients();
    }
    outputFilter.setSampleRate(newSampleRate);
    publishCoefficients();
}

void MarrowindGEQ10::onMemoryReset()
{
    inputFilter.resetMemory();
    for (auto& band : bands)
        band.resetMemory();
    outputFilter.resetMemory();
    subLows.resetMemory();
    for (int stage = 0; stage < numHighNotchStages; ++stage)
        highNotch[stage].resetMemory();
}

void MarrowindGEQ10::onProcessMono(const double* in, double* out, int numSamples)
{
    if (numSamples < 1)
        return;
    takeOverCoefficients();
    const Coefficients& c = coefficients.getCurrent();
    processStage(inputFilter, c.input, in, out, numSamples);
    for (int band = 0; band < numBands; ++band)
        processStage(bands[band], c.bands[band], out, out, numSamples);
    for (int i = 0; i < numSamples; ++i)
        out[i] = subLows.process(out[i]);
    highNotch.process(out, out, numSamples);
    processStage(outputFilter, c.output, out, out, numSamples);
    const double gain = runningLevelGain;
    for (int i = 0; i < numSamples; ++i)
        out[i] *= gain;
}

} // namespace Pyravin
