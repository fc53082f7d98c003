#pragma once

#include "devices/AmpSimulatorProcessor.h"
#include "devices/memory/HeapAligned.h"
#include "devices/stages/ParametricPushPullPentodeCoupledStages.h"
#include "models/generation4/jcm800/MarshallJCM800HotModV2GeminiCore.h"
#include "models/generation4/jcm800/MarshallJCM800HotModV2InputFilter.h"
#include "models/generation4/jcm800/MarshallJCM800HotModV2PowerAmpReactive.h"
#include "models/generation4/jcm800/MarshallJCM800HotModV2Tonestack.h"
#include "pyravin_dsp/factorizer/FilterFactorizerWrapper.h"
#include "pyravin_dsp/filters/DCFilter.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace Pyravin
{

/**
    Marshall JCM800 2203 with the Hot Mod V2 modification, one mono channel in double precision at the
    oversampled rate: the input network, a five-triode preamp solved sample by sample as one four-lane
    nonlinear circuit (stage k + 1 driven by stage k's output of the previous sample), a DC blocker, the
    tone stack, then the power section: the grid-drive network, the EL34 push-pull pair and the speaker
    network, the linear networks run as factorised section cascades.

    Parameters (0 to 1): 0 "Status", 1 "Gain", 2 "Bass", 3 "Middle", 4 "Treble", 5 "Volume",
    6 "Presence", 7 "Hot Mod Gain", 8 "Hot Mod Deep", 9 "Circuit Mode" (head, preamp, power amp).

    Thread hand-over: parameter hooks may run on the message thread or on the audio thread. Solver
    components reach the audio thread as atomic values that the preamp takes over at the start of its
    next block; filter coefficients through their factorizers' published sets.
*/
class MarshallJCM800HotModV2 : public AmpSimulatorProcessor<double>,
                               public HeapAlignedAVX,
                               public NewtonIterationCounter
{
public:
    enum Parameter
    {
        statusParameter,
        gainParameter,
        bassParameter,
        middleParameter,
        trebleParameter,
        volumeParameter,
        presenceParameter,
        hotModGainParameter,
        hotModDeepParameter,
        circuitModeParameter,
        numParameters
    };

    using Core = MarshallJCM800HotModV2GeminiCore<double, InstructionSet::SSE2Pair>;
    using TonestackWrapper = FilterFactorizerWrapper<double, ParametricIIRFilter<double, 6, 4>, 6>;
    using PowerAmpWrapper = FilterFactorizerWrapper<double, ParametricIIRFilter<double, 8, 1>, 8>;

    /** Preamp delay: stage 3 answers three samples after stage 0 (at the processor's rate). */
    static constexpr int preampLatencySamples = 3;

    MarshallJCM800HotModV2(const String& name, float sampleRate);

    /** Releases the blocks and logs the solver's last node voltages ("[INFO ] " + dump). */
    ~MarshallJCM800HotModV2() override;

    void setSpeakerLoad(const SpeakerReactiveLoad& load) override;

    /**
        Circuit mode of a normalised value: [0, 1/3) head, [1/3, 2/3) preamp, [2/3, 1] power amp.
        Values below 0 and NaN act as 0, values above 1 as 1.
    */
    static CircuitMode::Value circuitModeOf(float value) noexcept;

    /** Gain-pot taper: 0.2 v up to 0.5, then 1.8 (v - 0.5) + 0.1, held within [0.005, 0.995]. */
    static float gainTaperOf(float value) noexcept;

    const Core& getCore() const noexcept { return core; }
    NewtonIterationCounts getNewtonIterationCounts() const noexcept override { return core.iterationCounts; }
    const MarshallJCM800HotModV2InputFilter& getInputFilter() const noexcept { return *inputFilter; }
    TonestackWrapper& getTonestack() noexcept { return *tonestack; }
    PowerAmpWrapper& getPowerAmpReactive(int tap) noexcept
    {
        return tap == 0 ? *powerAmpReactiveTap0 : *powerAmpReactiveTap2;
    }
    const DCFilter& getDCFilter() const noexcept { return dcFilter; }

protected:
    void onSampleRateChange(float newSampleRate) override;
    void onMemoryReset() override;
    void onProcessPreamp(const double* input, double* output, int numSamples) override;
    void onProcessPoweramp(const double* input, double* output, int numSamples) override;
    void onProcessHead(const double* input, double* output, int numSamples) override;
    void onParameterValueChange(int index, float value) override;

    /** The preamp's delay in head and preamp mode; the power amp alone adds none. */
    float onLatencyRequested() const override;

private:
    /** Solver components the parameters set, as stored (conductances in S, capacitance in F). */
    struct ComponentValues
    {
        std::atomic<double> gainUpperConductance{0.0};  // stage 0 rs2
        std::atomic<double> gainLowerConductance{0.0};  // stage 0 rsh
        std::atomic<double> stage2GridConductance{0.0}; // stage 2 rg2
        std::atomic<double> stage1LoadConductance{0.0}; // stage 1 rl2
        std::atomic<double> deepCapacitance{0.0};       // stage 1 cc2 = stage 2 cc1
        std::atomic<uint32_t> version{0};
    };

    void createTriodes();
    void createInterstageFilters();
    void createTonestacks();
    void publishComponents() noexcept;
    void takeOverComponents() noexcept;
    /** The input network, the solved preamp and its DC blocker, up to the tone stack. */
    void runPreampCircuit(const double* input, double* output, int numSamples) noexcept;
    /** The output valves driven from the grid-drive network's output, then the speaker network. */
    void runOutputStage(double* samples, int numSamples) noexcept;

    std::unique_ptr<MarshallJCM800HotModV2InputFilter> inputFilter;
    std::unique_ptr<TonestackWrapper> tonestack;
    std::unique_ptr<PowerAmpWrapper> powerAmpReactiveTap0;
    std::unique_ptr<PowerAmpWrapper> powerAmpReactiveTap2;
    Core core;
    std::unique_ptr<ParametricPushPullPentodeCoupledStages> powerStage;
    DCFilter dcFilter;

    ComponentValues componentValues;
    uint32_t componentsTaken = 0;
};

} // namespace Pyravin
