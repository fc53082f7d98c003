/*
 * Runs one amplifier channel in three arrangements: preamp with tone stack, power section alone,
 * or both in series. Audio passes sample by sample through the input filter, the four-lane core
 * and the DC blocker, then block by block through the tone stack, the grid-drive network, the
 * output valves and the speaker network. Filter controls go straight to the filter wrappers, while
 * circuit values wait in atomics until takeOverComponents() sees a new version and copies them
 * into the core.
 */
#include "models/generation4/jcm800/MarshallJCM800HotModV2.h"

#include "models/generation4/jcm800/MarshallJCM800HotModV2Curves.h"
#include "models/generation4/jcm800/MarshallJCM800HotModV2Data.h"
#include "models/generation4/jcm800/MarshallJCM800HotModV2TriodeModels.h"
#include "pyravin_core/logging/ConsoleLogger.h"
#include "pyravin_dsp/factorizer/FilterFactorizerSeries.h"

#include <cmath>

namespace Pyravin
{

namespace
{
using namespace MarshallJCM800HotModV2Data;
namespace Models = MarshallJCM800HotModV2TriodeModels;

// Turns a processor parameter index into the tone stack's own index by subtracting the first one,
// so treble (4) becomes 2 and volume (5) becomes 3. This needs bass, middle, treble and volume to
// stay adjacent and in this order in the Parameter enum.
constexpr int tonestackParameterOf(int index) noexcept
{
    return index - MarshallJCM800HotModV2::bassParameter;
}
} // namespace

MarshallJCM800HotModV2::MarshallJCM800HotModV2(const String& name, float sampleRate)
    : AmpSimulatorProcessor<double>(name, numParameters, 1, 1, sampleRate),
      core(Models::vectorizedTriodeModelDualLeadA, Models::vectorizedTriodeModelDualLeadB, sampleRate),
      dcFilter(1.0, 44100.0)
{
    // The filters and the output stage come first because onParameterValueChange() and
    // setSpeakerLoad() dereference them without a null check.
    createTriodes();
    createInterstageFilters();
    createTonestacks();

    const Range<float> normalised{0.0f, 1.0f, ScaleType::Linear, 0.0f, 0.0f, true, true};
    for (int index = 0; index < numParameters; ++index)
        registerParameter(index, String(parameters[index].name), parameters[index].defaultValue, normalised);

    for (int stage = 0; stage < Core::numStages; ++stage)
        core.setComponents(stage, Models::dualStageComponents[stage]);
    for (int stage = 0; stage < Core::numStages; ++stage)
        core.setIdleState(stage, idlePoints[stage], true);
    // The last stage is read at its own node, in lane 3. The one-node test in runPreampCircuit()
    // compares entries 0 to 2 only, so this setting does not rule out the lane shift.
    core.outputNodeIndex[3] = Core::vk2Node;

    // Pre-charged to the cathode follower's idle voltage, so the preamp starts without a DC step.
    dcFilter.setFrequency(dcBlockerCutoffHz);
    dcFilter.setMemory(idleOutputVoltage, 0.0, true);

    setSpeakerLoad(SpeakerReactiveLoad::defaultLoad());
    for (int mode = 0; mode < CircuitMode::numModes; ++mode)
        setOutputScalingFactor(static_cast<CircuitMode::Value>(mode), outputScales[mode]);

    reloadProgram();
    // Copies whatever the parameter hooks have published so far, so the core need not wait for the
    // first block. With no publication yet, both version numbers are 0 and the call does nothing.
    takeOverComponents();
}

MarshallJCM800HotModV2::~MarshallJCM800HotModV2()
{
    // The blocks held by pointer are released here, before the dump; the core is a direct member
    // and stays readable until this body ends.
    tonestack.reset();
    inputFilter.reset();
    powerAmpReactiveTap0.reset();
    powerAmpReactiveTap2.reset();
    powerStage.reset();

    // The solver's last node voltages, a diagnostic for PYRAVIN_LOG_LEVEL=debug.
    ConsoleLogger& logger = ConsoleLogger::getInstance();
    if (logger.isLogging(DEBUG))
    {
        Core::VoltageState last;
        for (int node = 0; node < Core::numNodes; ++node)
            last[node] = core.nodes[node].previous;
        logger.print(DEBUG, last.toString());
    }
}

// Builds the push-pull output stage only; the triode models were already handed to the core in the
// constructor's initialiser list.
void MarshallJCM800HotModV2::createTriodes()
{
    powerStage = OutputValveCurves::makeOutputStage(
        pushPullComponents, PentodeType::EL34, outputStageBias, outputStageImbalance,
        static_cast<double>(getSampleRate()), MarshallJCM800HotModV2Curves::interpolators());
}

void MarshallJCM800HotModV2::createInterstageFilters()
{
    const float rate = getSampleRate();
    inputFilter = std::make_unique<MarshallJCM800HotModV2InputFilter>(inputSourceResistance, rate);

    // Builds one power-section network. Both go through this lambda, so they share their fade
    // settings and differ only in the tap they are taken from.
    const auto makeNetwork = [&](OutputTap::Value tap)
    {
        AutoPointer<ParametricIIRFilter<double, 8, 1>, ObjectAllocator> filter(
            new MarshallJCM800HotModV2PowerAmpReactive(powerAmpSourceResistance, tap, rate));
        auto wrapper = std::make_unique<PowerAmpWrapper>(
            std::move(filter), PowerAmpWrapper::AssociateFF, PowerAmpWrapper::SortAscending,
            PowerAmpWrapper::TransferMemory, PowerAmpWrapper::LinearCrossfade, 1000.0, false);
        // The network follows presence and load over 150 ms with a curved fade, already from small root
        // moves.
        wrapper->crossfadeLength =
            static_cast<int32_t>(std::ceil(powerAmpCrossfadeMs * wrapper->sampleRate / 1000.0f));
        wrapper->filterMemoryResetPolicy = PowerAmpWrapper::ResetOnCrossfade;
        wrapper->crossfadePolicy = PowerAmpWrapper::CurvedCrossfade;
        wrapper->rootChangeThreshold = powerAmpRootChangeThreshold;
        wrapper->crossfadePosition = 0.0;
        return wrapper;
    };
    powerAmpReactiveTap0 = makeNetwork(OutputTap::GridDrive);
    powerAmpReactiveTap2 = makeNetwork(OutputTap::Speaker);
}

// Unlike the power-section networks, this wrapper keeps the linear crossfade and the other
// settings given to its constructor.
void MarshallJCM800HotModV2::createTonestacks()
{
    AutoPointer<ParametricIIRFilter<double, 6, 4>, ObjectAllocator> filter(
        new MarshallJCM800HotModV2Tonestack(tonestackSourceResistance, getSampleRate()));
    tonestack = std::make_unique<TonestackWrapper>(
        std::move(filter), TonestackWrapper::AssociateFF, TonestackWrapper::SortAscending,
        TonestackWrapper::TransferMemory, TonestackWrapper::LinearCrossfade, 1000.0, false);
}

MarshallJCM800HotModV2::CircuitMode::Value MarshallJCM800HotModV2::circuitModeOf(float value) noexcept
{
    // A NaN fails the first comparison and becomes 0; converting it to int on the next line would
    // otherwise be undefined.
    const float v = value >= 0.0f ? (value <= 1.0f ? value : 1.0f) : 0.0f;
    // 0.5 gives 1.5 and so mode 1, while exactly 1 gives 3, one past the last mode, which is why
    // the result is capped at 2.
    const int mode = static_cast<int>(v * 3.0f);
    return static_cast<CircuitMode::Value>(mode > 2 ? 2 : mode);
}

float MarshallJCM800HotModV2::gainTaperOf(float v) noexcept
{
    // Both pieces meet at 0.1 when v is 0.5, so the taper has no jump there; 0.25 gives 0.05 and
    // 0.75 gives 0.55.
    float t = v <= 0.5f ? (v + v) * 0.1f : (v - 0.5f) * 1.8f + 0.1f;
    t = t < 0.995f ? t : 0.995f; // a NaN ends here
    // The two limits leave at least 0.5 % of the track on each side of the wiper, so neither
    // resistance computed from t and 1 - t reaches zero before it is turned into a conductance.
    return t > 0.005f ? t : 0.005f;
}

void MarshallJCM800HotModV2::onParameterValueChange(int index, float value)
{
    switch (index)
    {
    case statusParameter:
        setProcessingMode(value >= 0.5f ? ProcessingMode::Process : ProcessingMode::Bypass);
        break;
    case gainParameter:
    {
        // The wiper splits the track into two parts that add up to the whole potentiometer: a
        // value of 0.75 gives t = 0.55, so 45 % lies in the upper part and 55 % in the lower.
        const double t = gainTaperOf(value);
        componentValues.gainUpperConductance.store(Core::conductance((1.0 - t) * gainPotentiometer),
                                                   std::memory_order_relaxed);
        componentValues.gainLowerConductance.store(Core::conductance(t * gainPotentiometer),
                                                   std::memory_order_relaxed);
        publishComponents();
        break;
    }
    case bassParameter:
    case middleParameter:
    case trebleParameter:
    case volumeParameter:
        tonestack->setFilterParameter(tonestackParameterOf(index), value);
        break;
    case presenceParameter:
        // Both networks get the same presence value, so the grid drive and the speaker output keep
        // describing one circuit setting.
        powerAmpReactiveTap0->setFilterParameter(0, value);
        powerAmpReactiveTap2->setFilterParameter(0, value);
        break;
    case hotModGainParameter:
    {
        // The switch changes a grid resistor and a load together, so it publishes once, after both
        // stores.
        const bool on = value >= 0.5f;
        componentValues.stage2GridConductance.store(
            Core::conductance(on ? hotModGainOnGridResistor : hotModGainOffGridResistor),
            std::memory_order_relaxed);
        componentValues.stage1LoadConductance.store(
            Core::conductance(on ? hotModGainOnLoad : hotModGainOffLoad), std::memory_order_relaxed);
        publishComponents();
        break;
    }
    case hotModDeepParameter:
        componentValues.deepCapacitance.store(value >= 0.5f ? hotModDeepOnCoupling : hotModDeepOffCoupling,
                                              std::memory_order_relaxed);
        publishComponents();
        break;
    case circuitModeParameter:
        setCircuitMode(circuitModeOf(value));
        break;
    default:
        break;
    }
}

void MarshallJCM800HotModV2::publishComponents() noexcept
{
    // Must follow the stores it announces: the release here pairs with the acquire in
    // takeOverComponents(), so a reader that sees the new version also sees those values, although
    // they were stored relaxed.
    componentValues.version.fetch_add(1, std::memory_order_release);
}

// Writes the core and componentsTaken, which are plain data, so it must not run while another
// thread is running the preamp.
void MarshallJCM800HotModV2::takeOverComponents() noexcept
{
    const uint32_t version = componentValues.version.load(std::memory_order_acquire);
    // Only inequality counts, so the version may wrap from its largest value to 0 and still
    // register as a change.
    if (version == componentsTaken)
        return;
    // The version is noted from before the values are read. If another publication lands during
    // the copy, the versions differ again and the next call repeats it.
    componentsTaken = version;
    const auto value = [](const std::atomic<double>& v) { return v.load(std::memory_order_relaxed); };
    // The first argument of set() is the lane, which is also the stage number.
    core.gs2.set(0, value(componentValues.gainUpperConductance));
    core.gsh.set(0, value(componentValues.gainLowerConductance));
    core.gg2.set(2, value(componentValues.stage2GridConductance));
    core.gl2.set(1, value(componentValues.stage1LoadConductance));
    // One capacitor joins stages 1 and 2 and appears in both lanes, so these two lines must always
    // receive the same value.
    core.cc2.set(1, value(componentValues.deepCapacitance));
    core.cc1.set(2, value(componentValues.deepCapacitance));
    core.componentsChanged();
}

void MarshallJCM800HotModV2::setSpeakerLoad(const SpeakerReactiveLoad& load)
{
    applySpeakerLoad<MarshallJCM800HotModV2PowerAmpReactive>(*powerAmpReactiveTap0, *powerAmpReactiveTap2,
                                                             load);
}

void MarshallJCM800HotModV2::onSampleRateChange(float newSampleRate)
{
    inputFilter->setSampleRate(newSampleRate);
    tonestack->setSampleRate(newSampleRate);
    powerAmpReactiveTap0->setSampleRate(newSampleRate);
    powerAmpReactiveTap2->setSampleRate(newSampleRate);
    core.sampleRate = newSampleRate;
    powerStage->setSampleRate(static_cast<double>(newSampleRate));
    dcFilter.setSampleRate(static_cast<double>(newSampleRate));
}

void MarshallJCM800HotModV2::onMemoryReset()
{
    inputFilter->resetMemory();
    tonestack->resetMemory();
    powerAmpReactiveTap0->resetMemory();
    powerAmpReactiveTap2->resetMemory();
    // Pending values are taken over before the reset, so the core returns to idle with the current
    // components.
    takeOverComponents();
    core.resetToIdleState();
    powerStage->resetMemory();
    dcFilter.resetMemory();
}

float MarshallJCM800HotModV2::onLatencyRequested() const
{
    return getCircuitMode() == CircuitMode::PowerAmp ? 0.0f : static_cast<float>(preampLatencySamples);
}

// Each sample solves all four stages at once, with lanes 1 to 3 still holding the inputs left by
// the previous sample. An input at sample i therefore reaches lane 1 at i + 1 and lane 3 at i + 3.
// Each input is read before its output is written, so both may be the same buffer.
void MarshallJCM800HotModV2::runPreampCircuit(const double* input, double* output, int numSamples) noexcept
{
    takeOverComponents();
    const int* outputNode = core.outputNodeIndex;
    // Stages 0 to 2 hand on the same node (the next grid): one lane shift instead of three lane copies.
    const bool shiftOneNode = outputNode[0] == outputNode[1] && outputNode[1] == outputNode[2];
    for (int i = 0; i < numSamples; ++i)
    {
        // A non-finite input sample enters as silence, so it cannot stay in the input network's memory.
        const double x = std::isfinite(input[i]) ? input[i] : 0.0;
        core.process(inputFilter->process(x));
        const Core::VoltageState& solution = core.lastSolution;
        if (shiftOneNode)
        {
            // Lanes 1 to 3 := lanes 0 to 2 of the node, rounded to single precision; lane 0 is the next
            // input's.
            const Core::Packed& node = solution[outputNode[0]];
            // With node lanes a, b, c, d, this pair is a, a and the next is b, c, so the new
            // inputs are a, a, b, c; the first a is only a filler.
            const __m128d low = _mm_unpacklo_pd(node.low, node.low);
            const __m128d high = _mm_shuffle_pd(node.low, node.high, 1);
            // The trip through single precision matches the float cast in the other branch, so
            // both branches hand on the same values.
            core.laneInputs.low = _mm_cvtps_pd(_mm_cvtpd_ps(low));
            core.laneInputs.high = _mm_cvtps_pd(_mm_cvtpd_ps(high));
        }
        else
        {
            for (int k = 0; k < 3; ++k)
                core.laneInputs.set(k + 1,
                                    static_cast<double>(static_cast<float>(solution[outputNode[k]].get(k))));
        }
        output[i] = dcFilter.process(solution[outputNode[3]].get(3));
    }
}

// Works in place and expects samples that have already passed the grid-drive network, as both
// callers arrange.
void MarshallJCM800HotModV2::runOutputStage(double* samples, int numSamples) noexcept
{
    powerStage->process(samples, samples, numSamples, outputStageDriveGain);
    powerAmpReactiveTap2->process(samples, samples, numSamples);
}

void MarshallJCM800HotModV2::onProcessPreamp(const double* input, double* output, int numSamples)
{
    runPreampCircuit(input, output, numSamples);
    // The tone stack's cascade over the block: the same samples as per sample, one coefficient hand-over.
    tonestack->process(output, output, numSamples);
}

void MarshallJCM800HotModV2::onProcessPoweramp(const double* input, double* output, int numSamples)
{
    if (numSamples <= 0)
        return;
    // In power-amp mode the block comes from outside the model; silence stands in for non-finite input.
    for (int i = 0; i < numSamples; ++i)
        output[i] = std::isfinite(input[i]) ? input[i] : 0.0;
    // The cleaned copy already sits in output, so the remaining steps run in place and the
    // caller's input stays unchanged.
    powerAmpReactiveTap0->process(output, output, numSamples);
    runOutputStage(output, numSamples);
}

void MarshallJCM800HotModV2::onProcessHead(const double* input, double* output, int numSamples)
{
    // Non-finite input is already replaced in this call, so head mode needs no cleaning loop of
    // its own as power-amp mode does.
    runPreampCircuit(input, output, numSamples);
    // The tone stack straight into the grid-drive network, as one cascade. Whatever the tone stack
    // gives reaches the output valves, which take a non-finite drive as silence.
    processFactorizedInSeries(*tonestack, *powerAmpReactiveTap0, output, output, numSamples);
    runOutputStage(output, numSamples);
}

} // namespace Pyravin
