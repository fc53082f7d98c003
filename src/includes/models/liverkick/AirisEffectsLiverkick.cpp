/*
 * Runs audio through a factorised circuit model followed by five matched second-order filters, the
 * first of which follows the treble knob. Knob changes go to the circuit, and treble also
 * redesigns that first filter on a separate copy, whose coefficients are published and picked up
 * at the start of the next block. Each block tries to run the whole chain as one vector cascade
 * and otherwise runs the stages in turn. Both paths share the same filter memories, so they can
 * alternate between blocks.
 */
#include "models/liverkick/AirisEffectsLiverkick.h"

#include "models/liverkick/AirisEffectsLiverkickData.h"

#include <cmath>
#include <cstdint>

namespace Pyravin
{

namespace
{
using namespace AirisEffectsLiverkickData;

VicanekFilter<double> designOf(const VoicingFilter& settings, float sampleRate)
{
    VicanekFilter<double> filter;
    filter.sampleRate = sampleRate;
    filter.type = settings.type;
    filter.frequency = settings.frequencyHz;
    filter.Q = settings.q;
    // Unity gains leave only the voicing's own response, and a mix of 1 is what
    // runWholeCascadeSkewed() demands of each matched filter.
    filter.gain = 1.0f;
    filter.outputGain = 1.0f;
    filter.mix = 1.0f;
    filter.option = false;
    filter.updateCoefficients();
    return filter;
}
} // namespace

AirisEffectsLiverkick::AirisEffectsLiverkick(const String& name, float sampleRate)
    : ProgrammableSpecializedAudioProcessor<double>(name, numParameters, 1, 1, sampleRate),
      factorizer(makeCircuitFactorizer<LiverkickCircuitFactorizer>(
          new AirisEffectsLiverkickCompleteCircuitFilter(sampleRate))),
      trebleTopDesign(designOf(trebleTopAtConstruction, sampleRate))
{
    // The qualified name is the settings table; plain fixedFilters is the member array, which
    // hides it here.
    for (int k = 0; k < numFixedFilters; ++k)
        fixedFilters[k] = designOf(AirisEffectsLiverkickData::fixedFilters[k], sampleRate);
    trebleTop = trebleTopDesign;
    useCurvedCrossfade(*factorizer, crossfadeMs);

    const Range<float> normalised{0.0f, 1.0f, ScaleType::Linear, 0.0f, 0.0f, true, true};
    for (int index = 0; index < numParameters; ++index)
        registerParameter(index, String(parameters[index].name), parameters[index].defaultValue, normalised);
    reloadProgram();
}

void AirisEffectsLiverkick::onParameterValueChange(int index, float value)
{
    switch (index)
    {
    case statusParameter:
        setProcessingMode(value >= 0.5f ? ProcessingMode::Process : ProcessingMode::Bypass);
        break;
    case bassParameter:
        factorizer->setFilterParameter(AirisEffectsLiverkickCompleteCircuitFilter::bass, value);
        break;
    case trebleParameter:
        // Treble acts twice: inside the circuit, and on the matched filter behind it.
        factorizer->setFilterParameter(AirisEffectsLiverkickCompleteCircuitFilter::treble, value);
        setTrebleTop(value);
        break;
    case volumeParameter:
        factorizer->setFilterParameter(AirisEffectsLiverkickCompleteCircuitFilter::volume, value);
        break;
    default:
        break;
    }
}

void AirisEffectsLiverkick::setTrebleTop(float trebleValue) noexcept
{
    // Up to trebleTopFrom, and for a NaN, x is 0: the top frequency, the base Q and a gain of 1.
    // Above it x grows by 1 per quarter of knob travel, so 0.125 above gives x = 0.5, half the
    // frequency span and half the decibels.
    const float x = trebleValue > trebleTopFrom ? (trebleValue - trebleTopFrom) * 4.0f : 0.0f;
    trebleTopDesign.frequency = trebleTopTopHz - trebleTopSpanHz * x;
    trebleTopDesign.Q = static_cast<float>(trebleTopQSpan * static_cast<double>(x) + trebleTopBaseQ);
    trebleTopDesign.outputGain = std::pow(10.0f, trebleTopGainSpanDb * x / 20.0f);
    designTrebleTop();
}

void AirisEffectsLiverkick::designTrebleTop() noexcept
{
    trebleTopDesign.updateCoefficients();
    // Written as a negation so that a NaN frequency also takes this branch. At 48000 Hz it applies
    // from 24000 Hz up.
    if (!(trebleTopDesign.frequency < 0.5f * trebleTopDesign.sampleRate))
    {
        // No low-pass below Nyquist to speak of: the filter is a plain gain.
        trebleTopDesign.a1 = trebleTopDesign.a2 = 0.0;
        // The gain has to sit in b0, because MatchedCoefficients does not carry outputGain.
        trebleTopDesign.b0 = static_cast<double>(trebleTopDesign.outputGain);
        trebleTopDesign.b1 = trebleTopDesign.b2 = 0.0;
    }
    trebleTopCoefficients.getSpare().copyFrom(trebleTopDesign);
    trebleTopCoefficients.publish();
}

void AirisEffectsLiverkick::onSampleRateChange(float newSampleRate)
{
    factorizer->setSampleRate(newSampleRate);
    // The running trebleTop is not touched here; it gets the new design from the published copy at
    // the next block.
    trebleTopDesign.sampleRate = newSampleRate;
    designTrebleTop();
    for (auto& filter : fixedFilters)
    {
        filter.sampleRate = newSampleRate;
        filter.updateCoefficients();
    }
}

void AirisEffectsLiverkick::onMemoryReset()
{
    factorizer->resetMemory();
    trebleTop.resetMemory();
    for (auto& filter : fixedFilters)
        filter.resetMemory();
}

void AirisEffectsLiverkick::onProcessMono(const double* in, double* out, int numSamples)
{
    if (numSamples < 1)
        return;
    // Only coefficients and mix are replaced, so the filter keeps its memories and the signal
    // carries on through a knob move.
    if (trebleTopCoefficients.hasNewState())
        trebleTopCoefficients.acquire().copyTo(trebleTop);

    if (runWholeCascadeSkewed(in, out, numSamples))
        return;

    factorizer->process(in, out, numSamples);
    // The circuit has already written to out, so the filters work on it in place, in the same
    // order as the lanes of the vector path.
    for (VicanekFilter<double>* filter :
         {&trebleTop, &fixedFilters[0], &fixedFilters[1], &fixedFilters[2], &fixedFilters[3]})
        for (int i = 0; i < numSamples; ++i)
            out[i] = filter->process(out[i]);
}

bool AirisEffectsLiverkick::runWholeCascadeSkewed(const double* in, double* out, int numSamples) noexcept
{
    // The circuit's sections and the five matched filters behind them run as one cascade in the skewed
    // vector loop, one section per lane. A matched filter there computes its own recurrence operation for
    // operation; its wet-only mix (x times 0 plus y times 1) gives y again, so it is left out. During a
    // crossfade, with a partly dry filter or without the vector unit, the sections run one after another.
    static constexpr int numMatched = 1 + numFixedFilters;
    // Every return of false comes before any sample is written, so the caller can still process
    // the full block.
    if (!factorizerSkewedChainAvailable() || !factorizer->beginSteadyBlock())
        return false;
    const int count = factorizer->activeCount;
    if (count + numMatched > FactorizerSkewedChainLanes::maxSections)
        return false;
    VicanekFilter<double>* const matched[numMatched] = {&trebleTop, &fixedFilters[0], &fixedFilters[1],
                                                        &fixedFilters[2], &fixedFilters[3]};
    for (const VicanekFilter<double>* filter : matched)
        if (filter->mix != 1.0f)
            return false;

    FactorizerSkewedChainLanes lanes;
    factorizer->loadLanes(lanes, 0, count);
    for (int k = 0; k < numMatched; ++k)
    {
        const VicanekFilter<double>& filter = *matched[k];
        // The matched filters take the lanes right after the circuit's: with count = 3, trebleTop
        // is lane 3 and the fixed filters start at lane 4.
        const int lane = count + k;
        lanes.b0[lane] = filter.b0;
        lanes.b1[lane] = filter.b1;
        // The lanes hold b2 negated, unlike the other coefficients, which are copied as they are.
        lanes.nb2[lane] = -filter.b2;
        lanes.a1[lane] = filter.a1;
        lanes.a2[lane] = filter.a2;
        lanes.secondOrderMask[lane] = ~uint64_t(0);
        lanes.x1[lane] = filter.x1;
        lanes.x2[lane] = filter.x2;
        lanes.y1[lane] = filter.y1;
        lanes.y2[lane] = filter.y2;
    }
    runFactorizerSkewedChain(lanes, count + numMatched, in, out, numSamples);
    factorizer->storeLanes(lanes, 0, count);
    // Without this write-back the next block, on either path, would start from stale memories.
    for (int k = 0; k < numMatched; ++k)
    {
        VicanekFilter<double>& filter = *matched[k];
        const int lane = count + k;
        filter.x1 = lanes.x1[lane];
        filter.x2 = lanes.x2[lane];
        filter.y1 = lanes.y1[lane];
        filter.y2 = lanes.y2[lane];
    }
    return true;
}

} // namespace Pyravin
