#pragma once

#include "models/graphiceq/DigitalCoefficients.h"
#include "models/liverkick/AirisEffectsLiverkickCompleteCircuitFilter.h"
#include "pyravin_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "pyravin_core/threads/ConcurrentObject.h"
#include "pyravin_dsp/factorizer/FactorizerSkewedChain.h"
#include "pyravin_dsp/factorizer/FilterFactorizerInstances.h"
#include "pyravin_dsp/filters/VicanekFilter.h"

#include <memory>

namespace Pyravin
{

/**
    Airis Effects Liverkick boost: its whole analog circuit as one order-7 transfer function, run by the
    filter factorizer as a cascade of first- and second-order sections that crossfades over 500 ms (curved
    weight) to a new cascade when a knob moves a root by 1000 rad/s or more; then five matched second-order
    filters: the treble-top low-pass that the top quarter of "Treble" pulls down from 24 kHz to 6660 Hz, a
    high-pass at 80 Hz and low-passes at 10, 10 and 12.57 kHz. One mono channel in double precision.

    Parameters (0 to 1): 0 "Status", 1 "Bass", 2 "Treble", 3 "Volume".

    A treble-top frequency at or above the Nyquist frequency (24 kHz at 44.1 and 48 kHz) cannot be
    designed as a low-pass there; the filter then passes the signal unchanged, times its output gain.

    Thread hand-over: the circuit's coefficients travel through the factorizer's published sets; the
    treble-top design is made on the calling thread and handed over whole (a triple buffer), taken at the
    start of the next block.
*/
class AirisEffectsLiverkick : public ProgrammableSpecializedAudioProcessor<double>
{
public:
    enum Parameter
    {
        statusParameter,
        bassParameter,
        trebleParameter,
        volumeParameter,
        numParameters
    };

    static constexpr int numFixedFilters = 4;

    AirisEffectsLiverkick(const String& name, float sampleRate);
    ~AirisEffectsLiverkick() override = default;

    LiverkickCircuitFactorizer& getFactorizer() noexcept { return *factorizer; }
    const AirisEffectsLiverkickCompleteCircuitFilter& getCircuitFilter() const noexcept
    {
        return *static_cast<const AirisEffectsLiverkickCompleteCircuitFilter*>(factorizer->filter);
    }
    /** The treble-top design as the control side last set it. */
    const VicanekFilter<double>& getTrebleTop() const noexcept { return trebleTopDesign; }

protected:
    void onSampleRateChange(float newSampleRate) override;
    void onMemoryReset() override;
    void onProcessMono(const double* in, double* out, int numSamples) override;
    void onParameterValueChange(int index, float value) override;

private:
    void setTrebleTop(float trebleValue) noexcept;
    void designTrebleTop() noexcept;
    /** The whole cascade over a block in the skewed vector loop; false when the block must run stage by
        stage (see the definition). */
    bool runWholeCascadeSkewed(const double* in, double* out, int numSamples) noexcept;

    std::unique_ptr<LiverkickCircuitFactorizer> factorizer;
    VicanekFilter<double> fixedFilters[numFixedFilters];

    VicanekFilter<double> trebleTopDesign; // control side
    VicanekFilter<double> trebleTop;       // audio side: memories and the coefficients taken over
    ConcurrentObject<MatchedCoefficients> trebleTopCoefficients;
};

} // namespace Pyravin
