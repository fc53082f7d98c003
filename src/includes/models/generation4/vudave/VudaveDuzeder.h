#pragma once

#include "devices/AmpSimulatorProcessor.h"
#include "devices/memory/HeapAligned.h"
#include "devices/stages/ParametricPushPullPentodeCoupledStages.h"
#include "models/generation4/gemini/NewtonIterationCounter.h"
#include "models/generation4/vudave/VudaveDuzederCathodeFollowerStage.h"
#include "models/generation4/vudave/VudaveDuzederCh1GeminiCore.h"
#include "models/generation4/vudave/VudaveDuzederCh1Tonestack.h"
#include "models/generation4/vudave/VudaveDuzederCh2GeminiCore.h"
#include "models/generation4/vudave/VudaveDuzederCh2Tonestack.h"
#include "models/generation4/vudave/VudaveDuzederCh3GeminiCore.h"
#include "models/generation4/vudave/VudaveDuzederCh3Tonestack.h"
#include "models/generation4/vudave/VudaveDuzederInputFilter.h"
#include "models/generation4/vudave/VudaveDuzederMidCutFilter.h"
#include "models/generation4/vudave/VudaveDuzederPowerAmpReactive.h"
#include "pyravin_dsp/factorizer/FilterFactorizerWrapper.h"
#include "pyravin_dsp/filters/DCFilter.h"
#include "pyravin_dsp/filters/VicanekFilter.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace Pyravin
{

/**
    Vudave Duzeder: a three-channel valve amplifier, one mono channel in double precision at the
    oversampled rate. Each channel runs the shared input network, its own preamp solver (channel 1: one
    scalar circuit of three triodes; channels 2 and 3: four-lane solvers pipelining their dual-triode
    stages, two and three samples of delay), a DC blocker, its tone stack, then the shared cathode
    follower after the tone stack and the mid-cut network, and for channels 2 and 3 fixed peaking
    voicings. The power section is the reactive power network split at the 6L6GC push-pull pair: the
    grid-drive tap before it, the loudspeaker tap after it. The linear networks run as factorised section
    cascades.

    Parameters (normalised, 0 to 1): see VudaveDuzederSettings::parameters; slots 17 to 19 (the mid-cut
    switch and pots) are not registered but still act.

    Thread hand-over: parameter hooks may run on the message thread or on the audio thread. The channel,
    the solver components and the voicing mixes reach the audio thread as atomic values that the preamp
    takes over at the start of its next block (so a "Ch2 Mode" change appears whole at a block boundary);
    filter coefficients travel whole through their factorizers' published sets.
*/
class VudaveDuzeder : public AmpSimulatorProcessor<double>,
                      public HeapAlignedAVX,
                      public NewtonIterationCounter
{
public:
    enum Parameter
    {
        statusParameter,
        channelParameter,
        ch1VolumeParameter,
        ch1BassParameter,
        ch1MidParameter,
        ch1TrebleParameter,
        ch2GainParameter,
        ch2BassParameter,
        ch2MidParameter,
        ch2TrebleParameter,
        ch2VolumeParameter,
        ch2ModeParameter,
        ch3GainParameter,
        ch3BassParameter,
        ch3MidParameter,
        ch3TrebleParameter,
        ch3VolumeParameter,
        midCutSwitchParameter,
        midCutPotBParameter,
        midCutPotAParameter,
        masterSelectParameter,
        master1Parameter,
        master2Parameter,
        presenceParameter,
        deepParameter,
        circuitModeParameter,
        numParameters
    };

    using Ch1Core = VudaveDuzederCh1GeminiCore<double>;
    using Ch2Core = VudaveDuzederCh2GeminiCore<double, InstructionSet::SSE2Pair>;
    using Ch3Core = VudaveDuzederCh3GeminiCore<double, InstructionSet::SSE2Pair>;
    using Ch1TonestackWrapper = FilterFactorizerWrapper<double, ParametricIIRFilter<double, 5, 3>, 5>;
    using TonestackWrapper = FilterFactorizerWrapper<double, ParametricIIRFilter<double, 5, 4>, 5>;
    using MidCutWrapper = FilterFactorizerWrapper<double, ParametricIIRFilter<double, 6, 3>, 6>;
    using PowerAmpWrapper = FilterFactorizerWrapper<double, ParametricIIRFilter<double, 9, 5>, 9>;

    /** Reported latency (samples at the processor's rate): the longest preamp delay, channel 3's, for every
        channel, so that switching channels never changes the chain's compensation. */
    static constexpr int latencySamples = 3;

    VudaveDuzeder(const String& name, float sampleRate);
    ~VudaveDuzeder() override;

    void setSpeakerLoad(const SpeakerReactiveLoad& load) override;

    /** Three-position selector of a normalised value ("Channel", "Circuit Mode"): [0, 1/3) gives 0,
        [1/3, 2/3) 1, [2/3, 1] 2. Values below 0 and NaN act as 0, values above 1 as 1. */
    static int threePositionsOf(float value) noexcept;

    /** Two-segment pot taper: 0.2 v up to 0.5, then 1.8 (v - 0.5) + 0.1 (single precision). */
    static float potTaperOf(float value) noexcept;

    /** The taper held within [0.005, 0.995]; a NaN gives 0.995. */
    static float clampedPotTaperOf(float value) noexcept;

    /** 0, 1 or 2 for channel 1, 2 or 3. */
    int getChannel() const noexcept { return channel.load(std::memory_order_relaxed); }

    NewtonIterationCounts getNewtonIterationCounts() const noexcept override;

    /** Applies the values the parameter hook staged (the audio thread does so at every preamp block). */
    void takeOverControls() noexcept;

    const Ch1Core& getCh1Core() const noexcept { return ch1Core; }
    const Ch2Core& getCh2Core() const noexcept { return ch2Core; }
    const Ch3Core& getCh3Core() const noexcept { return ch3Core; }
    Ch1TonestackWrapper& getCh1Tonestack() noexcept { return *ch1Tonestack; }
    TonestackWrapper& getCh2Tonestack() noexcept { return *ch2Tonestack; }
    TonestackWrapper& getCh3Tonestack() noexcept { return *ch3Tonestack; }
    MidCutWrapper& getMidCut() noexcept { return *midCut; }
    PowerAmpWrapper& getPowerAmpReactive(int tap) noexcept { return tap == 0 ? *reactivePre : *reactivePost; }
    const VicanekFilter<double>& getCh2Voicing(int index) const noexcept;
    const VicanekFilter<double>& getCh3Voicing() const noexcept { return ch3Voicing; }
    const DCFilter& getDcBlocker(int channelIndex) const noexcept;

protected:
    void onSampleRateChange(float newSampleRate) override;
    void onMemoryReset() override;
    float onLatencyRequested() const override;
    void onProcessPreamp(const double* input, double* output, int numSamples) override;
    void onProcessPoweramp(const double* input, double* output, int numSamples) override;
    void onParameterValueChange(int index, float value) override;

private:
    /** What the hook stages for the audio thread (conductances in S). */
    struct StagedControls
    {
        std::atomic<double> ch1VolumeConductance{0.0};
        std::atomic<double> ch2GainConductance{0.0};
        std::atomic<double> ch3GainConductance{0.0};
        std::atomic<bool> ch2ModeOn{false};
        std::atomic<uint32_t> version{0};
    };

    void createTriodes();
    void createInterstageFilters();
    void createTonestacks();
    void configureCores();
    void publishControls() noexcept;

    /** One block of each channel's preamp behind the input network, in place. */
    void processPreampCh1(double* samples, int numSamples) noexcept;
    void processPreampCh2(double* samples, int numSamples) noexcept;
    void processPreampCh3(double* samples, int numSamples) noexcept;
    /** The blocks every channel shares after its tone stack: cathode follower, level, mid-cut. */
    void processCommonStages(double* samples, int numSamples) noexcept;

    std::atomic<int32_t> channel{0};
    std::unique_ptr<VudaveDuzederInputFilter> inputFilter;
    std::unique_ptr<Ch1TonestackWrapper> ch1Tonestack;
    std::unique_ptr<TonestackWrapper> ch2Tonestack;
    std::unique_ptr<TonestackWrapper> ch3Tonestack;
    std::unique_ptr<MidCutWrapper> midCut;
    std::unique_ptr<PowerAmpWrapper> reactivePre;
    std::unique_ptr<PowerAmpWrapper> reactivePost;
    Ch1Core ch1Core;
    Ch2Core ch2Core;
    Ch3Core ch3Core;
    std::unique_ptr<VudaveDuzederCathodeFollowerStage> cathodeFollower;
    std::unique_ptr<ParametricPushPullPentodeCoupledStages> pushPull;
    DCFilter ch1DcBlocker;
    DCFilter ch2DcBlocker;
    DCFilter ch3DcBlocker;
    VicanekFilter<double> ch2Voicing1;
    VicanekFilter<double> ch2Voicing2;
    VicanekFilter<double> ch2Voicing3;
    VicanekFilter<double> ch3Voicing;

    StagedControls staged;
    uint32_t controlsTaken = 0;
};

} // namespace Pyravin
