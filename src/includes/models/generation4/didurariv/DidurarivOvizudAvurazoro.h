#pragma once

#include "devices/AmpSimulatorProcessor.h"
#include "devices/memory/HeapAligned.h"
#include "devices/stages/ParametricPushPullPentodeCoupledStages.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroCleanGeminiCores.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroFxLoopFilter.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroInputFilter.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroLeadGeminiCore.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroLeadTonestack.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroPowerAmpReactive.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTS.h"
#include "models/generation4/gemini/NewtonIterationCounter.h"
#include "pyravin_dsp/factorizer/FilterFactorizerWrapper.h"
#include "pyravin_dsp/filters/DCFilter.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace Pyravin
{

/**
    Didurariv Ovizud Avurazoro: a two-channel valve amplifier, one mono channel in double precision at
    the oversampled rate. Built-in TS-type boost, input network, then either the clean channel (two
    scalar Gemini solvers: first triode, tone stack and gain pot; second triode, volume and cathode
    follower) or the lead channel (four-lane Gemini solver pipelining four dual-triode stages, crunch
    or lead voicing) with its tone stack; then the effects-loop stage and the power section: the
    power network's grid-drive tap, the 6L6GC push-pull pair and the network's loudspeaker tap, the
    linear networks run as factorised section cascades.

    Thread hand-over: parameter hooks may run on the message thread or on the audio thread. Channel,
    voicing, output gain, the input network's channel and the solver components reach the audio thread
    as atomic values that the preamp takes over at the start of its next block; filter coefficients
    through their factorizers' published sets; the boost stages its own controls.
*/
class DidurarivOvizudAvurazoro : public AmpSimulatorProcessor<double>,
                                 public HeapAlignedAVX,
                                 public NewtonIterationCounter
{
public:
    enum Parameter
    {
        statusParameter,
        channelParameter,
        boostStatusParameter,
        boostGainParameter,
        boostToneParameter,
        boostVolumeParameter,
        cleanModeParameter,
        cleanGainParameter,
        cleanBassParameter,
        cleanMidParameter,
        cleanTrebleParameter,
        cleanVolumeParameter,
        leadModeParameter,
        leadGainParameter,
        leadBassParameter,
        leadMidParameter,
        leadTrebleParameter,
        leadVolumeParameter,
        masterSelectParameter,
        master1Parameter,
        master2Parameter,
        sharpParameter,
        rumbleParameter,
        sharpCapParameter,
        circuitModeParameter,
        numParameters
    };

    using LeadCore = DidurarivOvizudAvurazoroLeadGeminiCore;
    using CleanCore1 = DidurarivOvizudAvurazoroCleanPt1GeminiCore<double>;
    using CleanCore2 = DidurarivOvizudAvurazoroCleanPt2GeminiCore<double>;
    using TonestackWrapper = FilterFactorizerWrapper<double, ParametricIIRFilter<double, 4, 4>, 4>;
    using CleanTonestackWrapper = FilterFactorizerWrapper<double, ParametricIIRFilter<double, 5, 4>, 5>;
    using PowerAmpWrapper = FilterFactorizerWrapper<double, ParametricIIRFilter<double, 10, 6>, 10>;

    /** Preamp delay of the lead channel: lane 3 answers three samples after lane 0. */
    static constexpr int leadLatencySamples = 3;

    DidurarivOvizudAvurazoro(const String& name, float sampleRate);
    ~DidurarivOvizudAvurazoro() override;

    void setSpeakerLoad(const SpeakerReactiveLoad& load) override;

    /** Circuit mode of a normalised value: floor(3 v) in single precision; out-of-range values are held. */
    static CircuitMode::Value circuitModeOf(float value) noexcept;

    int getChannel() const noexcept { return channel.load(std::memory_order_relaxed); }
    int getLeadMode() const noexcept { return leadMode.load(std::memory_order_relaxed); }
    double getPowerOutputGain() const noexcept { return powerOutputGain.load(std::memory_order_relaxed); }
    DidurarivOvizudAvurazoroTS& getBoost() noexcept { return boost; }
    const DidurarivOvizudAvurazoroInputFilter& getInputFilter() const noexcept { return *inputFilter; }
    TonestackWrapper& getLeadTonestack() noexcept { return *leadTonestack; }
    PowerAmpWrapper& getPowerAmpReactive(int tap) noexcept
    {
        return tap == 0 ? *preStageReactiveFilter : *postStageReactiveFilter;
    }
    const CleanCore1& getCleanCore1() const noexcept { return cleanCore1; }
    const CleanCore2& getCleanCore2() const noexcept { return cleanCore2; }
    const LeadCore& getLeadCore() const noexcept { return leadCore; }
    const LeadCore& getCrunchCore() const noexcept { return crunchCore; }

    /**
        The preamp solvers' counts summed: a clean-channel sample is two solves (one per solver), a
        lead-channel sample one solve of the four lanes.
    */
    NewtonIterationCounts getNewtonIterationCounts() const noexcept override;

    /** Applies the values the parameter hook staged (the audio thread does so at every preamp block). */
    void takeOverControls() noexcept;

protected:
    void onSampleRateChange(float newSampleRate) override;
    void onMemoryReset() override;
    float onLatencyRequested() const override;
    void onProcessPreamp(const double* input, double* output, int numSamples) override;
    void onProcessPoweramp(const double* input, double* output, int numSamples) override;
    void onParameterValueChange(int index, float value) override;

private:
    /** What the hook stages for the audio thread (conductances in S, capacitance in F). */
    struct StagedControls
    {
        std::atomic<double> brightCapacitor{0.0};
        std::atomic<double> cleanGainUpper{0.0}, cleanGainLower{0.0};
        std::atomic<double> cleanBass{0.0}, cleanMid{0.0};
        std::atomic<double> cleanTrebleUpper{0.0}, cleanTrebleLower{0.0};
        std::atomic<double> cleanVolumeUpper{0.0}, cleanVolumeLower{0.0};
        std::atomic<double> leadGainUpper{0.0}, leadGainLower{0.0};
        std::atomic<float> channelValue{0.5f};
        std::atomic<uint32_t> version{0};
    };

    void createTriodes();
    void createInterstageFilters();
    void createTonestacks();
    void publishControls() noexcept;
    void processLead(LeadCore& core, DCFilter& dcBlocker, int resultLane, double* samples,
                     int numSamples) noexcept;

    /** The power amp with each network's cascade fused with the recurrence in front of it; false (and
        nothing done) when a network is crossfading or the processor lacks the vector loop. */
    bool processPowerampFused(const double* input, double* output, int numSamples) noexcept;

    std::atomic<int32_t> channel{0};
    std::atomic<int32_t> leadMode{1};
    DidurarivOvizudAvurazoroTS boost;
    std::unique_ptr<DidurarivOvizudAvurazoroInputFilter> inputFilter;
    std::unique_ptr<DidurarivOvizudAvurazoroFxLoopFilter> fxLoopFilter;
    std::unique_ptr<TonestackWrapper> leadTonestack;
    std::unique_ptr<CleanTonestackWrapper> cleanTonestack;
    std::unique_ptr<PowerAmpWrapper> preStageReactiveFilter;
    std::unique_ptr<PowerAmpWrapper> postStageReactiveFilter;
    CleanCore1 cleanCore1;
    CleanCore2 cleanCore2;
    LeadCore crunchCore;
    LeadCore leadCore;
    std::unique_ptr<ParametricPushPullPentodeCoupledStages> pushPullStage;
    DCFilter cleanDcBlocker;
    DCFilter crunchDcBlocker;
    DCFilter leadDcBlocker;
    std::atomic<double> powerOutputGain{1.0};

    StagedControls staged;
    uint32_t controlsTaken = 0;
    float inputFilterChannel = 0.5f;
};

} // namespace Pyravin
