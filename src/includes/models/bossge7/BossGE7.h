#pragma once

#include "models/bossge7/BossGE7Filters.h"
#include "models/bossge7/BossGE7SkewedCascade.h"
#include "models/graphiceq/DigitalCoefficients.h"
#include "pyravin_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "pyravin_core/threads/ConcurrentObject.h"

namespace Pyravin
{

/**
    Boss GE-7 seven-band graphic equaliser, as its circuit: the input network, the level stage, seven
    slider bands (gyrator bands near 100 Hz to 3.2 kHz and a treble shelf for 6.4 kHz) and the output
    network, each a bilinear-transformed analog stage run in transposed direct form II, one mono
    channel in double precision. The ten stages run as one cascade: all of them in one vector loop where
    the processor has one (each stage a lane, skewed by a sample), else one stage after another over the
    block; both round every stage as its own loop does.

    Parameters (0 to 1): 0 "Status", 1 to 7 "Gain 100" to "Gain 6400" (0 cut, 0.5 flat, 1 boost),
    8 "Level" (-14.13 dB to +14.13 dB).

    Thread hand-over: a parameter hook recomputes its stage on the calling thread and hands the
    digital coefficients of all ten stages to the audio thread as one set (a triple buffer), which the
    audio thread takes at the start of its next block; the stages' memories stay on the audio side.
*/
class BossGE7 : public ProgrammableSpecializedAudioProcessor<double>
{
public:
    enum Parameter
    {
        statusParameter,
        firstBandParameter,
        levelParameter = 8,
        numParameters
    };

    static constexpr int numBands = 7;

    BossGE7(const String& name, float sampleRate);
    ~BossGE7() override = default;

    const BossGE7InputFilter& getInputFilter() const noexcept { return inputFilter; }

protected:
    void onSampleRateChange(float newSampleRate) override;
    void onMemoryReset() override;
    void onProcessMono(const double* in, double* out, int numSamples) override;
    void onParameterValueChange(int index, float value) override;

private:
    /** The digital coefficients of the ten stages, in processing order. */
    struct Coefficients
    {
        DigitalCoefficients<2> input;
        DigitalCoefficients<1> level;
        DigitalCoefficients<2> bands[numBands];
        DigitalCoefficients<1> output;
    };

    void publishCoefficients() noexcept;
    /** Lays the handed-over coefficients into the cascade's lanes, stages in processing order. */
    void loadCoefficients(const Coefficients& c) noexcept;

    static constexpr int numStages = numBands + 3;

    BossGE7InputFilter inputFilter;
    BossGE7LevelFilter levelFilter;
    BossGE7SingleBandFilter bands[numBands];
    BossGE7OutputFilter outputFilter;

    ConcurrentObject<Coefficients> coefficients;
    /** The running cascade: the coefficients taken over and the stages' memories (audio side). */
    BossGE7SkewedLanes cascade;
};

} // namespace Pyravin
