/*
 * Turns slider positions into filter coefficients and runs ten filter stages over mono blocks. A
 * parameter or rate change updates the stage objects, copies the coefficients of all ten into a
 * spare record and publishes it. The next non-empty block acquires the record, lays it into the
 * cascade's lanes and runs them. Stage memories sit in the cascade alone, so taking over new
 * coefficients leaves the running states as they are.
 */
#include "models/bossge7/BossGE7.h"

#include "models/bossge7/BossGE7Data.h"

#include <algorithm>
#include <iterator>

namespace Pyravin
{

namespace
{
BossGE7SingleBandFilter makeBand(int index, float sampleRate)
{
    const BossGE7Data::Band& band = BossGE7Data::bands[index];
    return {band.resistor, band.capacitor1, band.capacitor2, band.shorted, sampleRate};
}
} // namespace

BossGE7::BossGE7(const String& name, float sampleRate)
    : ProgrammableSpecializedAudioProcessor<double>(name, numParameters, 1, 1, sampleRate),
      inputFilter(BossGE7Data::constructionRate),
      levelFilter(BossGE7Data::constructionRate), bands{makeBand(0, sampleRate), makeBand(1, sampleRate),
                                                        makeBand(2, sampleRate), makeBand(3, sampleRate),
                                                        makeBand(4, sampleRate), makeBand(5, sampleRate),
                                                        makeBand(6, sampleRate)},
      outputFilter(BossGE7Data::constructionRate)
{
    static_assert(BossGE7Data::numBands == numBands);
    const Range<float> normalised{0.0f, 1.0f, ScaleType::Linear, 0.0f, 0.0f, true, true};
    for (int index = 0; index < numParameters; ++index)
        registerParameter(index, String(BossGE7Data::parameters[index].name),
                          BossGE7Data::parameters[index].defaultValue, normalised);
    reloadProgram();
    // The fixed networks start at 44.1 kHz; a model built for another rate runs all its stages at that rate.
    if (sampleRate != BossGE7Data::constructionRate)
        onSampleRateChange(sampleRate);
    // Needed at 44.1 kHz, where the rate change above is skipped; at another rate it publishes the
    // same set once more.
    publishCoefficients();
}

void BossGE7::onParameterValueChange(int index, float value)
{
    // Status changes no coefficient, so this branch returns before the publish.
    if (index == statusParameter)
    {
        setProcessingMode(value >= 0.5f ? ProcessingMode::Process : ProcessingMode::Bypass);
        return;
    }
    // Parameters 1 to 7 map to bands 0 to 6: index 3, "Gain 400", moves bands[2].
    if (index >= firstBandParameter && index < firstBandParameter + numBands)
        bands[index - firstBandParameter].setParameter(0, value, true);
    else if (index == levelParameter)
        levelFilter.setParameter(0, value, true);
    else
        return;
    publishCoefficients();
}

void BossGE7::publishCoefficients() noexcept
{
    // Every member is written, not just the changed stage, because the record is handed over whole
    // and the spare may hold an older set.
    Coefficients& next = coefficients.getSpare();
    next.input.copyFrom(inputFilter);
    next.level.copyFrom(levelFilter);
    for (int band = 0; band < numBands; ++band)
        next.bands[band].copyFrom(bands[band]);
    next.output.copyFrom(outputFilter);
    coefficients.publish();
}

void BossGE7::onSampleRateChange(float newSampleRate)
{
    inputFilter.setSampleRate(newSampleRate);
    levelFilter.setSampleRate(newSampleRate);
    for (auto& band : bands)
        band.setSampleRate(newSampleRate);
    outputFilter.setSampleRate(newSampleRate);
    // Published once, after all ten stages have the new rate, so that this set does not mix two
    // rates.
    publishCoefficients();
}

void BossGE7::onMemoryReset()
{
    // The stage objects only design coefficients: every stage's memory is in the cascade.
    std::fill(std::begin(cascade.s0), std::end(cascade.s0), 0.0);
    std::fill(std::begin(cascade.s1), std::end(cascade.s1), 0.0);
}

namespace
{
// Leaves s0 and s1 alone, so the stage carries on from its last sample. a[0] is not copied because
// the recurrence takes it as 1.
template <int Order>
void loadStage(BossGE7SkewedLanes& lanes, int lane, const DigitalCoefficients<Order>& c) noexcept
{
    static_assert(Order == 1 || Order == 2);
    lanes.b0[lane] = c.b[0];
    lanes.b1[lane] = c.b[1];
    lanes.a1[lane] = c.a[1];
    lanes.b2[lane] = Order == 2 ? c.b[Order] : 0.0;
    lanes.a2[lane] = Order == 2 ? c.a[Order] : 0.0;
}
} // namespace

void BossGE7::loadCoefficients(const Coefficients& c) noexcept
{
    static_assert(numStages <= BossGE7SkewedLanes::maxStages);
    // Lane 0 is the input, 1 the level, 2 to 8 the bands and 9 the output.
    int lane = 0;
    loadStage(cascade, lane++, c.input);
    loadStage(cascade, lane++, c.level);
    for (const auto& band : c.bands)
        loadStage(cascade, lane++, band);
    loadStage(cascade, lane, c.output);
}

void BossGE7::onProcessMono(const double* in, double* out, int numSamples)
{
    // Returning before acquire() leaves a waiting set for the next block.
    if (numSamples < 1)
        return;
    loadCoefficients(coefficients.acquire());
    // The check must come first: in builds without the vector loop, the skewed function has an
    // empty body and would leave out unwritten.
    if (bossGE7SkewedCascadeAvailable())
        runBossGE7SkewedCascade(cascade, numStages, in, out, numSamples);
    else
        runBossGE7CascadeByStage(cascade, numStages, in, out, numSamples);
}

} // namespace Pyravin
