#pragma once

#include "models/graphiceq/DigitalCoefficients.h"
#include "models/marrowindgeq10/MarrowindGEQ10Filters.h"
#include "pyravin_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "pyravin_core/threads/ConcurrentObject.h"
#include "pyravin_dsp/factorizer/FactorizerSkewedChain.h"
#include "pyravin_dsp/filters/VicanekFilter.h"

namespace Pyravin
{

/**
    The ten-band signature graphic equaliser: an analog graphic-equaliser circuit (input network, ten
    gyrator slider bands from 31.2 Hz to 16 kHz, output low-pass) followed by three controls the
    circuit lacks: "Sub Lows", a matched peak at 22 Hz of up to +16.42 dB; "High Notch", four matched
    voicing stages (a 6.3 kHz notch, two shelves and a broad 2.2 kHz lift) each blended in by one mix;
    and "Level", -12 to +12 dB. One mono channel in double precision.

    Parameters: 0 "Status", 1 to 10 "Gain 31.2" to "Gain 16000" (0 cut, 0.5 flat, 1 boost),
    11 "Sub Lows", 12 "High Notch" (0 to 1), 13 "Level" (-12 to 12 dB).

    Thread hand-over: a parameter hook designs on the calling thread and hands every stage's
    coefficients, the mixes and the level to the audio thread as one set (a triple buffer), taken at
    the start of the next block; the filters' memories stay on the audio side.
*/
class MarrowindGEQ10 : public ProgrammableSpecializedAudioProcessor<double>
{
public:
    enum Parameter
    {
        statusParameter,
        firstBandParameter,
        subLowsParameter = 11,
        highNotchParameter,
        levelParameter,
        numParameters
    };

    static constexpr int numBands = 10;
    static constexpr int numHighNotchStages = 4;

    MarrowindGEQ10(const String& name, float sampleRate);
    ~MarrowindGEQ10() override = default;

    /** The designs as the control side last set them. */
    const VicanekFilter<double>& getSubLows() const noexcept { return subLowsDesign; }
    const VicanekFilter<double>& getHighNotchStage(int index) const noexcept
    {
        return highNotchDesign[index];
    }

protected:
    void onSampleRateChange(float newSampleRate) override;
    void onMemoryReset() override;
    void onProcessMono(const double* in, double* out, int numSamples) override;
    void onParameterValueChange(int index, float value) override;

private:
    struct Coefficients
    {
        DigitalCoefficients<1> input;
        DigitalCoefficients<2> bands[numBands];
        DigitalCoefficients<1> output;
        MatchedCoefficients subLows;
        MatchedCoefficients highNotch[numHighNotchStages];
        double levelGain = 1.0;
    };

    /** The input network, the ten bands and "Sub Lows": one lane each of the leading cascade. */
    static constexpr int numLeadingStages = numBands + 2;
    static constexpr int subLowsLane = numBands + 1;
    static_assert(numLeadingStages <= FactorizerSkewedChainLanes::maxSections);

    void publishCoefficients() noexcept;
    void takeOverCoefficients() noexcept;
    /** Runs the leading cascade over a block with this block's coefficients; in may equal out. */
    void runLeadingCascade(const Coefficients& c, const double* in, double* out, int numSamples) noexcept;

    MarrowindGEQ10InputFilter inputFilter;
    MarrowindGEQ10SingleBandFilter bands[numBands];
    MarrowindGEQ10OutputFilter outputFilter;
    double levelGain = 1.0;

    // Control side: the designs.
    VicanekFilter<double> subLowsDesign;
    VicanekFilter<double> highNotchDesign[numHighNotchStages];

    // Audio side: the running filters (memories and the coefficients taken over). The leading cascade keeps
    // its memories in direct form in its lanes; the stage objects above only design it.
    FactorizerSkewedChainLanes leadingLanes;
    VicanekFilter<double> subLows;
    VicanekFilter<double>::Chain highNotch;
    double runningLevelGain = 1.0;

    ConcurrentObject<Coefficients> coefficients;
};

} // namespace Pyravin
