/*
 * Designs filters on the control side and runs them on the audio side, with complete coefficient
 * sets passing from one to the other. Parameter and rate changes alter the design objects and then
 * publish a full set. At the start of a block onProcessMono takes the newest set, runs twelve
 * stages as one lane cascade, and then passes each sample through four matched filters, the output
 * low-pass and the level. Filter memories are not part of a set, so new coefficients take effect
 * without clearing the history.
 */
#include "models/marrowindgeq10/MarrowindGEQ10.h"

#include "models/marrowindgeq10/MarrowindGEQ10Data.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Pyravin
{

namespace
{
using namespace MarrowindGEQ10Data;

// The index reads the band table directly, so it must lie in 0 to numBands - 1.
MarrowindGEQ10SingleBandFilter makeBand(int index, float sampleRate)
{
    const Band& band = bands[index];
    return {band.resistor, band.capacitor1, band.capacitor2, band.shorted, sampleRate};
}

/** 10^(dB / 20), in single precision. */
float linearGainOf(float db) noexcept
{
    // Multiplying by 0.05 divides by 20: 0 dB gives 1 and 16.42 dB gives about 6.62.
    return std::pow(10.0f, db * 0.05f);
}

// The settings are written first and updateCoefficients comes last, because the coefficients are
// derived from them. The mix of 1 is only a starting value for the "High Notch" stages, whose
// parameter overwrites it.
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
        // Stages join the chain in table order, so highNotch[stage] and highNotchDesign[stage]
        // stay paired when coefficients are taken over by index.
        highNotch.insertLast(highNotchDesign[stage]);
    }
    subLows = subLowsDesign;

    for (const int index : MarrowindGEQ10Data::registrationOrder)
    {
        const ParameterRow& row = MarrowindGEQ10Data::parameters[index];
        // The default is normalised, not in range units: 0.5 for "Level" on its linear -12 to 12
        // range means 0 dB.
        registerParameter(
            index, String(row.name), row.defaultValue,
            Range<float>{row.rangeStart, row.rangeEnd, ScaleType::Linear, 0.0f, 0.0f, true, true});
    }
    reloadProgram();
    // The fixed networks start at 44.1 kHz; a model built for another rate runs all its stages at that rate.
    if (sampleRate != constructionRate)
        onSampleRateChange(sampleRate);
    // Publishing and taking over at once gives the running filters and the level the designed
    // values before the first block.
    publishCoefficients();
    takeOverCoefficients();
}

// Changes the designs only, then publishes the whole set. "Status" and unknown indices return
// early, since they alter no coefficient.
void MarrowindGEQ10::onParameterValueChange(int index, float value)
{
    if (index == statusParameter)
    {
        setProcessingMode(value >= 0.5f ? ProcessingMode::Process : ProcessingMode::Bypass);
        return;
    }
    if (index >= firstBandParameter && index < firstBandParameter + numBands)
    {
        // Parameters 1 to 10 drive bands 0 to 9: "Gain 1000" is parameter 6 and sets bands[5].
        bands[index - firstBandParameter].setParameter(0, value, true);
    }
    else if (index == subLowsParameter)
    {
        // A value of 0 gives 0 dB and a gain of 1, so the peak is flat; 0.5 gives 8.21 dB, a gain
        // of about 2.57.
        const float db = static_cast<float>(static_cast<double>(value) * subLowsMaxGainDb);
        subLowsDesign.gain = linearGainOf(db);
        subLowsDesign.updateCoefficients();
    }
    else if (index == highNotchParameter)
    {
        // Only the blend changes here, so the stages need no redesign, unlike the peak gain above.
        for (auto& stage : highNotchDesign)
            stage.mix = value;
    }
    else if (index == levelParameter)
    {
        // The level is read back in decibels and kept as a factor: -12 dB gives about 0.251 and 12
        // dB about 3.98.
        levelGain = static_cast<double>(linearGainOf(getParameterValueInRange(levelParameter)));
    }
    else
    {
        return;
    }
    publishCoefficients();
}

// Each call writes every field of the spare set, because the spare may still hold an older one. A
// field added to Coefficients must be copied here too, or the audio side would run with stale
// values.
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

// Copies just the parts that the running filters and the level hold themselves; the input, band
// and output coefficients are read from the current set during the block. Without a new set the
// earlier copies stay in force.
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
    // This is a plain field write, so the coefficients must be recomputed explicitly afterwards.
    subLowsDesign.sampleRate = newSampleRate;
    subLowsDesign.updateCoefficients();
    for (auto& stage : highNotchDesign)
    {
        stage.sampleRate = newSampleRate;
        stage.updateCoefficients();
    }
    outputFilter.setSampleRate(newSampleRate);
    // One publication after all the redesigns keeps a set from mixing stages of two sample rates.
    publishCoefficients();
}

// Clears histories and leaves the coefficients alone. The lane arrays are cleared to their full
// capacity, not just the twelve lanes in use.
void MarrowindGEQ10::onMemoryReset()
{
    // The input network, the bands and "Sub Lows" keep their memories in the leading cascade's lanes.
    for (double* memory : {leadingLanes.x1, leadingLanes.x2, leadingLanes.y1, leadingLanes.y2})
        std::fill(memory, memory + FactorizerSkewedChainLanes::maxSections, 0.0);
    outputFilter.resetMemory();
    for (int stage = 0; stage < numHighNotchStages; ++stage)
        highNotch[stage].resetMemory();
}

namespace
{
/** One lane of the leading cascade from a first- or second-order stage's coefficients (powers of z^-1). */
template <int Order>
void setLane(FactorizerSkewedChainLanes& lanes, int lane, const DigitalCoefficients<Order>& c) noexcept
{
    lanes.b0[lane] = c.b[0];
    lanes.b1[lane] = c.b[1];
    lanes.a1[lane] = c.a[1];
    if constexpr (Order == 2)
    {
        // The lanes hold b2 with its sign reversed, here and in the "Sub Lows" lane.
        lanes.nb2[lane] = -c.b[2];
        lanes.a2[lane] = c.a[2];
        lanes.secondOrderMask[lane] = ~uint64_t{0};
    }
    else
    {
        // With both z^-2 terms at zero the section reduces to first order, and the empty mask
        // marks it as such.
        lanes.nb2[lane] = 0.0;
        lanes.a2[lane] = 0.0;
        lanes.secondOrderMask[lane] = 0;
    }
}

} // namespace

void MarrowindGEQ10::runLeadingCascade(const Coefficients& c, const double* in, double* out,
                                       int numSamples) noexcept
{
    // Lanes follow the signal order: 0 is the input network, 1 to 10 the bands, 11 "Sub Lows".
    // Coefficients are reloaded each block while the memories in the lanes carry over.
    setLane(leadingLanes, 0, c.input);
    for (int band = 0; band < numBands; ++band)
        setLane(leadingLanes, 1 + band, c.bands[band]);
    // "Sub Lows" is always fully wet: its output is the filter's own.
    leadingLanes.b0[subLowsLane] = subLows.b0;
    leadingLanes.b1[subLowsLane] = subLows.b1;
    leadingLanes.nb2[subLowsLane] = -subLows.b2;
    leadingLanes.a1[subLowsLane] = subLows.a1;
    leadingLanes.a2[subLowsLane] = subLows.a2;
    leadingLanes.secondOrderMask[subLowsLane] = ~uint64_t{0};

    // Both loops take the same lanes and stage count, so the choice does not move the memories.
    if (factorizerSkewedChainAvailable())
        runFactorizerSkewedChain(leadingLanes, numLeadingStages, in, out, numSamples);
    else
        runFactorizerChainLanesScalar(leadingLanes, numLeadingStages, in, out, numSamples);
}

void MarrowindGEQ10::onProcessMono(const double* in, double* out, int numSamples)
{
    // An empty block leaves a pending set untouched for the next block that has samples.
    if (numSamples < 1)
        return;
    // This must precede getCurrent, so that c and the copies in the running filters come from the
    // same set.
    takeOverCoefficients();
    const Coefficients& c = coefficients.getCurrent();

    // The input network, the ten bands and "Sub Lows" run as one direct-form cascade in the skewed vector
    // loop, every stage on its own lane.
    runLeadingCascade(c, in, out, numSamples);

    // The rest passes each sample through all its stages before the next one enters, so that the stages'
    // feedback overlaps instead of each stage running its block alone.
    using Running = VicanekFilter<double>::Running;
    // The loop works on local running states, which have to be stored back after it or the next
    // block would continue from old memories.
    Running notch0(highNotch[0]), notch1(highNotch[1]), notch2(highNotch[2]), notch3(highNotch[3]);
    // The loop spells out four stages by hand, so another count must stop the build.
    static_assert(numHighNotchStages == 4);
    const double outputA[2] = {c.output.a[0], c.output.a[1]}, outputB[2] = {c.output.b[0], c.output.b[1]};
    double* outputMemory = outputFilter.structure.getStateData();
    // A first-order section needs a single state value; it stays in a local during the loop and is
    // written back below.
    double outputState[1] = {outputMemory[0]};
    const double gain = runningLevelGain;
    for (int i = 0; i < numSamples; ++i)
    {
        // out already holds the leading cascade's result, so this loop works in place and no
        // longer reads in.
        double x = notch0.process(out[i]);
        x = notch1.process(x);
        x = notch2.process(x);
        x = notch3.process(x);
        // The gain multiplies the low-pass output outside its state, so a level change leaves the
        // filter's memory undisturbed.
        out[i] = TDFII<double>::step<1>(x, outputA, outputB, outputState) * gain;
    }
    outputMemory[0] = outputState[0];
    notch0.storeTo(highNotch[0]);
    notch1.storeTo(highNotch[1]);
    notch2.storeTo(highNotch[2]);
    notch3.storeTo(highNotch[3]);
}

} // namespace Pyravin
