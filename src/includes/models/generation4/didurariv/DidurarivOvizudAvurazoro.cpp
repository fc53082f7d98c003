/*
 * Builds the amplifier's circuit blocks, routes its controls to them and runs the audio through
 * them. Parameter changes either go straight to the boost and the factorised filters, or are
 * staged as atomics with a version counter that takeOverControls copies into the solver cores and
 * the input filter. The preamp takes those values first, then sends the block through the boost
 * and one of three solver paths: clean, crunch or lead. The power amp runs the effects-loop
 * filter, grid-drive tap, push-pull pair and speaker tap, in fused loops when both networks are
 * steady and otherwise stage by stage.
 */
#include "models/generation4/didurariv/DidurarivOvizudAvurazoro.h"

#include "models/generation4/didurariv/DidurarivOvizudAvurazoroCurves.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroData.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroPowerLoops.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTapers.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTriodeModels.h"

#include <cmath>

namespace Pyravin
{

namespace
{
using namespace DidurarivOvizudAvurazoroData;
using namespace DidurarivOvizudAvurazoroTapers;
namespace Models = DidurarivOvizudAvurazoroTriodeModels;

/**
    Each lane up to resultLane (2 or 3) hands its result to the next one, rounded to single precision:
    lane k + 1 of the inputs := lane k of outputs[outputNodeIndex[k]]; lane 3 keeps its input when
    resultLane is 2. In registers, so that no lane is written through memory and read back whole.
*/
void handOn(DidurarivOvizudAvurazoro::LeadCore& core, int resultLane) noexcept
{
    const int32_t* node = core.outputNodeIndex;
    const auto rounded = [](__m128d pair) { return _mm_cvtps_pd(_mm_cvtpd_ps(pair)); };
    // Lane k of each result taken from its own node: lanes 0 and 1, then lane 2.
    const __m128d results01 =
        rounded(_mm_shuffle_pd(core.outputs[node[0]].low, core.outputs[node[1]].low, 2));
    // The high half holds lanes 2 and 3 of that node; only its lower element, lane 2, is used
    // below.
    const __m128d results2 = rounded(core.outputs[node[2]].high);
    __m128d& inputs01 = core.inputs.low;
    __m128d& inputs23 = core.inputs.high;
    // Selector 0 keeps lane 0's own input and puts lane 0's result into lane 1. Lane 0 is left
    // alone because it is the head of the chain and takes no result from another lane.
    inputs01 = _mm_shuffle_pd(inputs01, results01, 0);
    // Selector 1 pairs lane 1's result with lane 2's result for lanes 2 and 3. Selector 3 also
    // starts with lane 1's result but takes the upper element of the present inputs, which leaves
    // lane 3 as it was.
    inputs23 =
        resultLane == 3 ? _mm_shuffle_pd(results01, results2, 1) : _mm_shuffle_pd(results01, inputs23, 3);
}

/** A pot leg's resistance formed as t (P / 1000) in single precision, then times 1000 in double. */
double singlePrecisionLeg(float t, double potOhms) noexcept
{
    // The order of the roundings is part of the result: P / 1000 is rounded to float, the product
    // is rounded to float again, and only the last factor is applied in double. With t = 0.5 and P
    // = 250000 this is 0.5 * 250 = 125, then 125000. Folding it into t * P in double would shift
    // the low digits for most settings.
    return static_cast<double>(t * static_cast<float>(potOhms / 1000.0)) * 1000.0;
}
} // namespace

DidurarivOvizudAvurazoro::DidurarivOvizudAvurazoro(const String& name, float sampleRate)
    : AmpSimulatorProcessor<double>(name, numParameters, 1, 1, sampleRate),
      boost(String("Didurariv Ovizud Avurazoro TS"), sampleRate),
      cleanCore1(Models::hdModel, Models::hdModel, sampleRate),
      cleanCore2(Models::hdModel, Models::hdModel, sampleRate),
      crunchCore(Models::vectorizedTriodeModelDualLeadA, Models::vectorizedTriodeModelDualLeadB, sampleRate),
      leadCore(Models::vectorizedTriodeModelDualLeadA, Models::vectorizedTriodeModelDualLeadB, sampleRate),
      cleanDcBlocker(1.0, sampleRate), crunchDcBlocker(1.0, sampleRate), leadDcBlocker(1.0, sampleRate)
{
    // These three calls come before everything that uses their objects: setSpeakerLoad
    // dereferences both power networks, and the parameter hook dereferences the lead tone stack
    // and the power networks.
    createTriodes();
    createInterstageFilters();
    createTonestacks();

    const Range<float> normalised{0.0f, 1.0f, ScaleType::Linear, 0.0f, 0.0f, true, true};
    // Entries without a name are skipped but keep their index, so the Parameter enum and the table
    // stay aligned.
    for (int index = 0; index < numParameters; ++index)
        if (parameters[index].name != nullptr)
            registerParameter(index, String(parameters[index].name), parameters[index].defaultValue,
                              normalised);

    cleanCore1.load(cleanStage1, cleanStage1Idle);
    cleanCore2.load(cleanStage2, cleanStage2Idle);
    cleanDcBlocker.setFrequency(dcBlockerCutoffHz);
    // The blocker is primed with the solver's idle output level, so that the resting voltage does
    // not reach it as a step on the first sample. The crunch and lead blockers below are primed
    // the same way, each with its own idle level.
    cleanDcBlocker.setMemory(cleanOutputIdle, 0.0, true);

    const LeadStageComponents* leadStages[4] = {&lead1, &lead2, &lead3, &lead4};
    // The crunch voicing ends at lane 2, but the solver works on four lanes at once, so lane 3 is
    // filled with crunch3 a second time. Its result is never read.
    const LeadStageComponents* crunchStages[4] = {&crunch1, &crunch2, &crunch3, &crunch3};
    for (int lane = 0; lane < LeadCore::numLanes; ++lane)
    {
        leadCore.setComponents(lane, *leadStages[lane]);
        crunchCore.setComponents(lane, *crunchStages[lane]);
    }
    // The idle states go in only after every lane of both cores has its components.
    for (int lane = 0; lane < LeadCore::numLanes; ++lane)
    {
        leadCore.setIdleState(lane, leadIdle[lane], true);
        crunchCore.setIdleState(lane, crunchIdle[lane], true);
    }
    // For each lane, the node whose voltage counts as its result. handOn reads the entries of
    // lanes 0 to 2 and processLead reads the entry of the result lane, so a lane moved to another
    // position needs its node changed here too. The final lead stage is taken from vk2Node, as is
    // lane 2 of the crunch voicing, where that chain ends.
    const int32_t leadOutputs[4] = {LeadCore::vg2Node, LeadCore::vg2Node, LeadCore::vg2Node,
                                    LeadCore::vk2Node};
    const int32_t crunchOutputs[4] = {LeadCore::vg2Node, LeadCore::vg2Node, LeadCore::vk2Node,
                                      LeadCore::vk2Node};
    for (int lane = 0; lane < LeadCore::numLanes; ++lane)
    {
        leadCore.outputNodeIndex[lane] = leadOutputs[lane];
        crunchCore.outputNodeIndex[lane] = crunchOutputs[lane];
    }
    leadDcBlocker.setFrequency(dcBlockerCutoffHz);
    leadDcBlocker.setMemory(leadOutputIdle, 0.0, true);
    crunchDcBlocker.setFrequency(dcBlockerCutoffHz);
    crunchDcBlocker.setMemory(crunchOutputIdle, 0.0, true);

    setSpeakerLoad(defaultSpeakerLoad);
    for (int mode = 0; mode < CircuitMode::numModes; ++mode)
        setOutputScalingFactor(static_cast<CircuitMode::Value>(mode), outputScales[mode]);

    reloadProgram();
    // Moves the staged values into the cores now, so that they do not wait for the first block. It
    // does nothing if no value has been published yet.
    takeOverControls();
}

DidurarivOvizudAvurazoro::~DidurarivOvizudAvurazoro()
{
    inputFilter.reset();
    fxLoopFilter.reset();
    leadTonestack.reset();
    cleanTonestack.reset();
    preStageReactiveFilter.reset();
    postStageReactiveFilter.reset();
    pushPullStage.reset();
}

void DidurarivOvizudAvurazoro::createTriodes()
{
    pushPullStage = OutputValveCurves::makeOutputStage(
        pushPullComponents, PentodeType::SixL6GC, outputStageBias, outputStageImbalance,
        static_cast<double>(getSampleRate()), DidurarivOvizudAvurazoroCurves::interpolators());
}

void DidurarivOvizudAvurazoro::createInterstageFilters()
{
    const float rate = getSampleRate();
    inputFilter = std::make_unique<DidurarivOvizudAvurazoroInputFilter>(inputSourceResistance, rate);
    fxLoopFilter = std::make_unique<DidurarivOvizudAvurazoroFxLoopFilter>(fxLoopConstant, rate);

    // Both taps are built by the same lambda because they are two outputs of one network and must
    // share source resistance, rate and fade settings; only the tap differs.
    const auto makeNetwork = [&](OutputTap::Value tap)
    {
        // The filter's ownership moves into the wrapper. Its concrete class matters later:
        // applySpeakerLoad casts wrapper->filter back to DidurarivOvizudAvurazoroPowerAmpReactive
        // without a check.
        AutoPointer<ParametricIIRFilter<double, 10, 6>, ObjectAllocator> filter(
            new DidurarivOvizudAvurazoroPowerAmpReactive(powerAmpSourceResistance, tap, rate));
        auto wrapper = std::make_unique<PowerAmpWrapper>(
            std::move(filter), PowerAmpWrapper::AssociateFF, PowerAmpWrapper::SortAscending,
            PowerAmpWrapper::TransferMemory, PowerAmpWrapper::LinearCrossfade, 1000.0, false);
        // The network follows the controls and the load over 25 ms with a curved fade from silence.
        wrapper->filterMemoryResetPolicy = PowerAmpWrapper::ResetOnCrossfade;
        wrapper->crossfadePolicy = PowerAmpWrapper::CurvedCrossfade;
        // Length in samples at the wrapper's own rate, rounded up: 25 ms at 44100 Hz is 1102.5,
        // which gives 1103.
        wrapper->crossfadeLength =
            static_cast<int32_t>(std::ceil(powerAmpCrossfadeMs * wrapper->sampleRate / 1000.0f));
        wrapper->crossfadePosition = 0.0;
        return wrapper;
    };
    preStageReactiveFilter = makeNetwork(OutputTap::GridDrive);
    postStageReactiveFilter = makeNetwork(OutputTap::Speaker);
    // Only the grid-drive tap gets this threshold; the speaker tap keeps the wrapper's own value.
    preStageReactiveFilter->rootChangeThreshold = preStageRootChangeThreshold;
}

void DidurarivOvizudAvurazoro::createTonestacks()
{
    const float rate = getSampleRate();
    AutoPointer<ParametricIIRFilter<double, 4, 4>, ObjectAllocator> lead(
        new DidurarivOvizudAvurazoroLeadTonestack(leadTonestackSourceResistance, rate));
    leadTonestack = std::make_unique<TonestackWrapper>(
        std::move(lead), TonestackWrapper::AssociateFF, TonestackWrapper::SortAscending,
        TonestackWrapper::TransferMemory, TonestackWrapper::LinearCrossfade, 1000.0, false);
    AutoPointer<ParametricIIRFilter<double, 5, 4>, ObjectAllocator> clean(
        new DidurarivOvizudAvurazoroCleanTonestack(cleanTonestackSourceResistance, rate));
    cleanTonestack = std::make_unique<CleanTonestackWrapper>(
        std::move(clean), CleanTonestackWrapper::AssociateFF, CleanTonestackWrapper::SortAscending,
        CleanTonestackWrapper::TransferMemory, CleanTonestackWrapper::LinearCrossfade, 1000.0, false);
}

DidurarivOvizudAvurazoro::CircuitMode::Value DidurarivOvizudAvurazoro::circuitModeOf(float value) noexcept
{
    return static_cast<CircuitMode::Value>(threePositions(value));
}

// Applies one control. The solver components are worked out here, on the calling thread, and only
// stored; each case that writes to staged must end with publishControls, or the audio thread does
// not notice the new value until some other control publishes. The stores can be relaxed because
// the version counter orders them.
void DidurarivOvizudAvurazoro::onParameterValueChange(int index, float value)
{
    const auto store = [](std::atomic<double>& target, double v)
    { target.store(v, std::memory_order_relaxed); };
    switch (index)
    {
    case statusParameter:
        setProcessingMode(value >= 0.5f ? ProcessingMode::Process : ProcessingMode::Bypass);
        break;
    case channelParameter:
    {
        const int selected = twoPositions(value);
        channel.store(selected, std::memory_order_relaxed);
        powerOutputGain.store(selected == 0 ? cleanPowerOutputGain : leadPowerOutputGain,
                              std::memory_order_relaxed);
        // The raw value is staged, not the selected position, because the input filter takes it as
        // its parameter.
        staged.channelValue.store(value, std::memory_order_relaxed);
        publishControls();
        break;
    }
    case boostStatusParameter:
    case boostGainParameter:
    case boostToneParameter:
    case boostVolumeParameter:
        // The subtraction turns the amplifier's index into the boost's own, 0 to 3, so the four
        // boost entries must stay adjacent and in the boost's order. The lead tone stack and power
        // network cases below rely on the same rule.
        boost.setParameterValue(index - boostStatusParameter, value);
        break;
    case cleanModeParameter:
        store(staged.brightCapacitor, value >= 0.5f ? brightCapacitor : 0.0);
        publishControls();
        break;
    case cleanGainParameter:
    {
        // The taper splits the pot at the wiper into two legs that add up to the whole: t = 0.25
        // on a 1 Mohm pot gives 750 kohm above and 250 kohm below. Each leg is staged as a
        // conductance.
        const double t = potTaper(value);
        store(staged.cleanGainUpper, conductance((1.0 - t) * cleanGainPot));
        store(staged.cleanGainLower, conductance(t * cleanGainPot));
        publishControls();
        break;
    }
    case cleanBassParameter:
        // Bass and mid each stage one leg only, unlike the gain, treble and volume pots, which
        // stage both sides of the wiper.
        store(staged.cleanBass, conductance(singlePrecisionLeg(potTaper(value), cleanBassPot)));
        publishControls();
        break;
    case cleanMidParameter:
        store(staged.cleanMid, conductance(singlePrecisionLeg(potTaper(value), cleanMidPot)));
        publishControls();
        break;
    case cleanTrebleParameter:
    {
        const float t = potTaper(value);
        // The upper leg is formed in double and the lower one through singlePrecisionLeg, so the
        // two can differ from the full pot value by a rounding error.
        store(staged.cleanTrebleUpper, conductance((1.0 - static_cast<double>(t)) * cleanTreblePot));
        store(staged.cleanTrebleLower, conductance(singlePrecisionLeg(t, cleanTreblePot)));
        publishControls();
        break;
    }
    case cleanVolumeParameter:
    {
        const double t = volumeTaper(value);
        const double lower = t * cleanVolumePot;
        store(staged.cleanVolumeUpper, conductance((1.0 - t) * cleanVolumePot));
        // The lower leg lies in parallel with the fixed shunt, product over sum: 100 kohm beside a
        // 100 kohm shunt counts as 50 kohm. At t = 0 the product is 0 and so is the combined
        // resistance.
        store(staged.cleanVolumeLower, conductance(lower * cleanVolumeShunt / (lower + cleanVolumeShunt)));
        publishControls();
        break;
    }
    case leadModeParameter:
        // Needs no publishControls: the preamp reads leadMode directly, and both lead cores
        // already hold the current gain legs.
        leadMode.store(twoPositions(value), std::memory_order_relaxed);
        break;
    case leadGainParameter:
    {
        const float t = leadGainTaper(value);
        store(staged.leadGainUpper, conductance((1.0 - static_cast<double>(t)) * leadGainPot));
        store(staged.leadGainLower, conductance(singlePrecisionLeg(t, leadGainPot)));
        publishControls();
        break;
    }
    case leadBassParameter:
    case leadMidParameter:
    case leadTrebleParameter:
    case leadVolumeParameter:
        leadTonestack->setFilterParameter(index - leadBassParameter, value);
        break;
    case masterSelectParameter:
    case master1Parameter:
    case master2Parameter:
    case sharpParameter:
    case rumbleParameter:
    case sharpCapParameter:
        // Both taps get every change, since they are parts of the same network; updating one alone
        // would leave the two halves describing different circuits.
        preStageReactiveFilter->setFilterParameter(index - masterSelectParameter, value);
        postStageReactiveFilter->setFilterParameter(index - masterSelectParameter, value);
        break;
    case circuitModeParameter:
        setCircuitMode(circuitModeOf(value));
        break;
    default:
        break;
    }
}

// Sums all four solvers, whichever channel is selected.
NewtonIterationCounts DidurarivOvizudAvurazoro::getNewtonIterationCounts() const noexcept
{
    NewtonIterationCounts total;
    for (const NewtonIterationCounts* counts : {&cleanCore1.iterationCounts, &cleanCore2.iterationCounts,
                                                &crunchCore.iterationCounts, &leadCore.iterationCounts})
        total += *counts;
    return total;
}

void DidurarivOvizudAvurazoro::publishControls() noexcept
{
    // The release increment follows the caller's relaxed stores, so a thread that reads the new
    // version with acquire also sees those stores.
    staged.version.fetch_add(1, std::memory_order_release);
}

// Copies the staged values into the solver cores and the input filter if the version has moved.
// These targets are plain, non-atomic state, so the call belongs to the thread that runs the
// audio, or to a time when no audio runs.
void DidurarivOvizudAvurazoro::takeOverControls() noexcept
{
    // The version is read before the values. A control stored while the copy is under way raises
    // the version afterwards, so the next call sees a difference and copies again; reading the
    // version last could mark a half-copied set as taken.
    const uint32_t version = staged.version.load(std::memory_order_acquire);
    if (version == controlsTaken)
        return;
    controlsTaken = version;
    const auto value = [](const std::atomic<double>& v) { return v.load(std::memory_order_relaxed); };
    cleanCore1.c14 = value(staged.brightCapacitor);
    cleanCore1.g12 = value(staged.cleanGainUpper);
    cleanCore1.g19 = value(staged.cleanGainLower);
    cleanCore1.g16 = value(staged.cleanBass);
    cleanCore1.g18 = value(staged.cleanMid);
    cleanCore1.g11 = value(staged.cleanTrebleUpper);
    cleanCore1.g13 = value(staged.cleanTrebleLower);
    cleanCore2.g10 = value(staged.cleanVolumeUpper);
    cleanCore2.g11 = value(staged.cleanVolumeLower);
    const double gainUpper = value(staged.leadGainUpper);
    const double gainLower = value(staged.leadGainLower);
    // Both voicings get the gain legs, including the one not playing, so a change of lead mode
    // starts with the right setting.
    leadCore.setGainLegs(gainUpper, gainLower);
    crunchCore.setGainLegs(gainUpper, gainLower);
    const float channelValue = staged.channelValue.load(std::memory_order_relaxed);
    // Every staged control leads here, so the comparison keeps a turn of a tone knob from setting
    // the input filter's channel again.
    if (channelValue != inputFilterChannel)
    {
        inputFilterChannel = channelValue;
        inputFilter->setParameter(0, channelValue, true);
    }
}

void DidurarivOvizudAvurazoro::setSpeakerLoad(const SpeakerReactiveLoad& load)
{
    // The template argument has to be the class that createInterstageFilters puts into both
    // wrappers, because the helper casts to it. Both networks recompute before either publishes.
    applySpeakerLoad<DidurarivOvizudAvurazoroPowerAmpReactive>(*preStageReactiveFilter,
                                                               *postStageReactiveFilter, load);
}

// Every stage with a rate of its own has to be listed here; one left out would go on running with
// the old rate. The solver cores take it as a plain field, the others through their setters.
void DidurarivOvizudAvurazoro::onSampleRateChange(float newSampleRate)
{
    boost.setSampleRate(newSampleRate);
    inputFilter->setSampleRate(newSampleRate);
    fxLoopFilter->setSampleRate(newSampleRate);
    leadTonestack->setSampleRate(newSampleRate);
    cleanTonestack->setSampleRate(newSampleRate);
    preStageReactiveFilter->setSampleRate(newSampleRate);
    postStageReactiveFilter->setSampleRate(newSampleRate);
    cleanCore1.sampleRate = newSampleRate;
    cleanCore2.sampleRate = newSampleRate;
    crunchCore.sampleRate = newSampleRate;
    leadCore.sampleRate = newSampleRate;
    pushPullStage->setSampleRate(static_cast<double>(newSampleRate));
    for (DCFilter* dc : {&cleanDcBlocker, &crunchDcBlocker, &leadDcBlocker})
        dc->setSampleRate(static_cast<double>(newSampleRate));
}

void DidurarivOvizudAvurazoro::onMemoryReset()
{
    boost.resetMemory();
    inputFilter->resetMemory();
    fxLoopFilter->resetMemory();
    leadTonestack->resetMemory();
    cleanTonestack->resetMemory();
    preStageReactiveFilter->resetMemory();
    postStageReactiveFilter->resetMemory();
    // Pending controls are taken before the cores reset, so that they restart with the latest
    // component values.
    takeOverControls();
    cleanCore1.resetToIdleState();
    cleanCore2.resetToIdleState();
    crunchCore.resetToIdleState();
    leadCore.resetToIdleState();
    pushPullStage->resetMemory();
    for (DCFilter* dc : {&cleanDcBlocker, &crunchDcBlocker, &leadDcBlocker})
        dc->resetMemory();
}

float DidurarivOvizudAvurazoro::onLatencyRequested() const
{
    return getChannel() == 1 ? static_cast<float>(leadLatencySamples) : 0.0f;
}

// Runs one block through a four-lane core in place. The lanes are solved together, so a stage can
// only work on what the stage before it gave for the previous sample: a signal entering lane 0 at
// sample 10 reaches lane 1 at 11, lane 2 at 12 and lane 3 at 13. The result is therefore read at
// resultLane, 2 for crunch and 3 for lead.
void DidurarivOvizudAvurazoro::processLead(LeadCore& core, DCFilter& dcBlocker, int resultLane,
                                           double* samples, int numSamples) noexcept
{
    const int32_t* node = core.outputNodeIndex;
    for (int i = 0; i < numSamples; ++i)
    {
        core.process(inputFilter->process(samples[i]));
        // Must follow the solve, as it prepares the inputs of the next sample. It writes only
        // inputs, so the result read on the next line is still that of this sample.
        handOn(core, resultLane);
        samples[i] = dcBlocker.process(core.outputs[node[resultLane]].get(resultLane));
    }
    // The tone stack feeds nothing back into the lanes, so it can take the whole block at once.
    leadTonestack->process(samples, samples, numSamples);
}

void DidurarivOvizudAvurazoro::onProcessPreamp(const double* input, double* output, int numSamples)
{
    if (numSamples <= 0)
        return;
    // Done once per block and before any audio, so the component values stay constant within a
    // block.
    takeOverControls();
    // A non-finite input sample enters as silence, so it cannot stay in any filter's memory.
    for (int i = 0; i < numSamples; ++i)
        output[i] = std::isfinite(input[i]) ? input[i] : 0.0;
    boost.processMono(output, output, numSamples);

    // The channel and lead mode are tested once per block, so a switch takes effect at a block
    // boundary. Only the selected path runs; the other solvers keep the state they had.
    if (getChannel() == 0)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // The two clean solvers run one after the other within the same sample, so this path
            // has none of the lane delay of the lead cores.
            const double grid = cleanCore1.process(inputFilter->process(output[i]));
            output[i] = cleanDcBlocker.process(cleanCore2.process(grid));
        }
    }
    else if (getLeadMode() == 1)
    {
        processLead(leadCore, leadDcBlocker, 3, output, numSamples);
    }
    else
    {
        processLead(crunchCore, crunchDcBlocker, 2, output, numSamples);
    }
}

void DidurarivOvizudAvurazoro::onProcessPoweramp(const double* input, double* output, int numSamples)
{
    if (numSamples <= 0)
        return;
    // A false return means that no sample has been processed, so the stages below can start from
    // the untouched input.
    if (processPowerampFused(input, output, numSamples))
        return;
    for (int i = 0; i < numSamples; ++i)
        output[i] = std::isfinite(input[i]) ? input[i] : 0.0;
    fxLoopFilter->process(output, output, numSamples);
    for (int i = 0; i < numSamples; ++i)
        output[i] *= outputStageDriveGain;
    preStageReactiveFilter->process(output, output, numSamples);
    pushPullStage->process(output, output, numSamples);
    postStageReactiveFilter->process(output, output, numSamples);
    // Read once, so that one gain holds for the whole block even if the channel changes meanwhile.
    const double gain = getPowerOutputGain();
    for (int i = 0; i < numSamples; ++i)
        output[i] *= gain;
}

bool DidurarivOvizudAvurazoro::processPowerampFused(const double* input, double* output,
                                                    int numSamples) noexcept
{
    // Each network's cascade runs in one loop with the recurrence in front of it (the effects-loop filter,
    // the output transformer's DC blocker), so that their feedback overlaps: the same samples as the
    // stages one after another. During a network's crossfade, or without the vector loop, the stages run
    // one after another.
    namespace Loops = DidurarivOvizudAvurazoroPowerLoops;
    static_assert(DidurarivOvizudAvurazoroFxLoopFilter::order == Loops::DirectForm::order);
    // The fused loops take cascades of 2 to 10 active sections; with any other count the ordinary
    // path is used.
    const auto runsFused = [](PowerAmpWrapper& network)
    { return network.beginSteadyBlock() && network.activeCount >= 2 && network.activeCount <= 10; };
    // All the tests come before the first write to output or to a filter's memory, which is what
    // lets the caller fall back. The order also matters: the speaker network is not asked to begin
    // a steady block when the grid-drive network has already refused.
    if (!Loops::available() || !runsFused(*preStageReactiveFilter) || !runsFused(*postStageReactiveFilter))
        return false;
    PushPullPentodeCoupledStages* pushPull = pushPullStage->getActiveStages();
    if (pushPull == nullptr)
        return false;

    // Working copy of a cascade's sections, used for both networks in turn. The first must be
    // stored back before the second is loaded, or its filter memory would be lost.
    FactorizerSkewedChainLanes lanes;
    const int gridCount = preStageReactiveFilter->activeCount;
    preStageReactiveFilter->loadLanes(lanes, 0, gridCount);
    // Takes the effects-loop filter's own state, so that filter carries on from the same memory
    // whether the next block is fused or not. The drive gain is applied in here, in place of the
    // separate loop of the ordinary path.
    Loops::runGridDrive(
        lanes, gridCount,
        {fxLoopFilter->digitalA, fxLoopFilter->digitalB, fxLoopFilter->structure.getStateData()},
        outputStageDriveGain, input, output, numSamples);
    preStageReactiveFilter->storeLanes(lanes, 0, gridCount);

    // The pair runs without its output filter, which runSpeakerTap applies below; calling the
    // filtered version here would apply it twice. Idle drive and imbalance come from the
    // parametric stage that owns the pair.
    pushPull->processUnfiltered(output, output, numSamples, pushPullStage->getIdleDrive(),
                                pushPullStage->getImbalance());

    const int speakerCount = postStageReactiveFilter->activeCount;
    postStageReactiveFilter->loadLanes(lanes, 0, speakerCount);
    Loops::runSpeakerTap(lanes, speakerCount, pushPull->getOutputFilter(), getPowerOutputGain(), output,
                         output, numSamples);
    // Stores the speaker cascade's memory for the next block, which may take either path.
    postStageReactiveFilter->storeLanes(lanes, 0, speakerCount);
    return true;
}

} // namespace Pyravin
