/*
 * Builds and runs a three-channel valve amplifier in two block passes. The preamp pass silences
 * non-finite samples, runs the input network, then sends the block in place through the selected
 * channel's solver, DC blocker, tone stack and the shared cathode follower and mid-cut. The power
 * pass puts the push-pull stage between two taps of one reactive network. Parameter changes take
 * two routes: solver values are staged in atomics and picked up by takeOverControls, while filter
 * settings go straight to the filter wrappers, which must therefore exist before the parameter
 * hook runs.
 */
#include "models/generation4/vudave/VudaveDuzeder.h"

#include "models/generation4/OutputValveCurves.h"
#include "models/generation4/gemini/GeminiLaneCascade.h"
#include "models/generation4/vudave/VudaveDuzederCurves.h"
#include "models/generation4/vudave/VudaveDuzederPreampData.h"
#include "models/generation4/vudave/VudaveDuzederSettings.h"
#include "models/generation4/vudave/VudaveDuzederTapers.h"
#include "models/generation4/vudave/VudaveDuzederTriodeModels.h"

#include <cmath>

namespace Pyravin
{

namespace
{
using namespace VudaveDuzederSettings;
namespace Models = VudaveDuzederTriodeModels;

/** A voicing equaliser as built: peaking, designed for the processor's rate, fully wet. */
void configureVoicing(VicanekFilter<double>& filter, const Voicing& voicing, float sampleRate) noexcept
{
    filter.sampleRate = sampleRate;
    filter.frequency = voicing.frequencyHz;
    filter.Q = voicing.q;
    // Decibels become a linear amplitude factor: 0 dB gives 1 and 6 dB gives 10^0.3, about 2.
    filter.gain = std::pow(10.0f, voicing.gainDb / 20.0f);
    filter.outputGain = std::pow(10.0f, voicing.outputGainDb / 20.0f);
    // For channel 2 this is only a starting value, since takeOverControls rewrites its three mixes
    // with the mode switch; channel 3's voicing keeps it.
    filter.mix = 1.0f;
    filter.a0 = 1.0;
    filter.type = VicanekFilter<double>::peakingConstantQ;
    filter.option = false;
    // Comes last, because the coefficients depend on the fields set above.
    filter.updateCoefficients();
}

// Wraps a freshly allocated filter in its factorizer. Ownership passes from the raw pointer to the
// AutoPointer and on into the wrapper, so the caller must not delete the filter.
template <typename Wrapper, typename Filter>
std::unique_ptr<Wrapper> makeFactorized(Filter* filter)
{
    // The element type is read off the wrapper's own filter member, so one template serves
    // wrappers of every order used here.
    AutoPointer<typename std::remove_pointer_t<decltype(Wrapper::filter)>, ObjectAllocator> owned(filter);
    return std::make_unique<Wrapper>(std::move(owned), Wrapper::AssociateFF, Wrapper::SortAscending,
                                     Wrapper::TransferMemory, Wrapper::LinearCrossfade, 1000.0, false);
}
} // namespace

VudaveDuzeder::VudaveDuzeder(const String& name, float sampleRate)
    : AmpSimulatorProcessor<double>(name, numParameters, 1, 1, sampleRate),
      ch1Core(Models::hdModel, Models::hdModel, Models::hdModel, sampleRate),
      ch2Core(Models::vectorizedTriodeModelDualCh2A, Models::vectorizedTriodeModelDualCh2B, sampleRate),
      ch3Core(Models::vectorizedTriodeModelDualCh3A, Models::vectorizedTriodeModelDualCh3B, sampleRate),
      // The blockers and voicings are designed for the processor's own rate, so that an instance built
      // at its running rate (the render tool's) needs no rate change to be right.
      ch1DcBlocker(dcBlockerInitialCutoffHz, sampleRate), ch2DcBlocker(dcBlockerInitialCutoffHz, sampleRate),
      ch3DcBlocker(dcBlockerInitialCutoffHz, sampleRate)
{
    // The namespace must be spelled out: inside the class the bare name means the member filter,
    // not the settings entry.
    configureVoicing(ch2Voicing1, VudaveDuzederSettings::ch2Voicing1, sampleRate);
    configureVoicing(ch2Voicing2, VudaveDuzederSettings::ch2Voicing2, sampleRate);
    configureVoicing(ch2Voicing3, VudaveDuzederSettings::ch2Voicing3, sampleRate);
    configureVoicing(ch3Voicing, VudaveDuzederSettings::ch3Voicing, sampleRate);

    // These three calls come before registration, the speaker load and the program, because the
    // parameter hook and setSpeakerLoad dereference what they create.
    createTriodes();
    createInterstageFilters();
    createTonestacks();

    const Range<float> normalised{0.0f, 1.0f, ScaleType::Linear, 0.0f, 0.0f, true, true};
    // The table is indexed by the Parameter enum, so both must keep the same order. A slot with a
    // null name is not registered but keeps its number, so later indices do not move.
    for (int index = 0; index < numParameters; ++index)
        if (parameters[index].name != nullptr)
            registerParameter(index, String(parameters[index].name), parameters[index].defaultValue,
                              normalised);

    // Runs before the takeover at the end, so the components driven by controls are written last.
    configureCores();

    setSpeakerLoad(SpeakerReactiveLoad::defaultLoad());
    for (int mode = 0; mode < CircuitMode::numModes; ++mode)
        setOutputScalingFactor(static_cast<CircuitMode::Value>(mode), outputScales[mode]);

    reloadProgram();
    // Moves the values staged so far into the solvers, so they hold them before the first block
    // arrives.
    takeOverControls();
}

// Releases the owned stages in a fixed order; without these calls the members would go in reverse
// order of declaration.
VudaveDuzeder::~VudaveDuzeder()
{
    cathodeFollower.reset();
    ch1Tonestack.reset();
    ch2Tonestack.reset();
    ch3Tonestack.reset();
    inputFilter.reset();
    midCut.reset();
    reactivePre.reset();
    reactivePost.reset();
    pushPull.reset();
}

void VudaveDuzeder::createTriodes()
{
    cathodeFollower =
        std::make_unique<VudaveDuzederCathodeFollowerStage>(static_cast<double>(getSampleRate()));
    // Both halves of the pair get the same components; any difference between them comes from the
    // separate imbalance argument below.
    const PushPullPentodeCoupledStagesComponents pushPullComponents = {
        VudaveDuzederCurves::outputStageComponents, VudaveDuzederCurves::outputStageComponents};
    pushPull = OutputValveCurves::makeOutputStage(pushPullComponents, PentodeType::SixL6GC, outputStageBias,
                                                  outputStageImbalance, static_cast<double>(getSampleRate()),
                                                  VudaveDuzederCurves::interpolators());
}

void VudaveDuzeder::createInterstageFilters()
{
    const float rate = getSampleRate();
    inputFilter = std::make_unique<VudaveDuzederInputFilter>(inputSourceResistance, rate);
    midCut = makeFactorized<MidCutWrapper>(new VudaveDuzederMidCutFilter(tonestackSourceResistance, rate));

    // Builds the same ninth-order network once per tap. Two wrappers are needed because each tap
    // filters a different signal and so needs its own memory.
    const auto makeNetwork = [&](OutputTap::Value tap)
    {
        auto wrapper = makeFactorized<PowerAmpWrapper>(
            new VudaveDuzederPowerAmpReactive(powerAmpSourceResistance, tap, rate));
        // The network follows the controls and the load over 25 ms with a curved fade from cleared sections.
        wrapper->filterMemoryResetPolicy = PowerAmpWrapper::ResetOnCrossfade;
        wrapper->crossfadePolicy = PowerAmpWrapper::CurvedCrossfade;
        // The fade time becomes a whole number of samples, rounded up: 25 ms at 44100 Hz is
        // 1102.5, so 1103 samples.
        wrapper->crossfadeLength =
            static_cast<int32_t>(std::ceil(wrapper->sampleRate * powerAmpCrossfadeMs / 1000.0f));
        wrapper->crossfadePosition = 0.0;
        return wrapper;
    };
    reactivePre = makeNetwork(OutputTap::GridDrive);
    reactivePost = makeNetwork(OutputTap::Speaker);
    // Set on the grid-drive tap alone; the speaker tap keeps the wrapper's own threshold.
    reactivePre->rootChangeThreshold = preStageRootChangeThreshold;
}

// Channel 1 needs a different wrapper type because its filter has another shape. It also takes
// three controls instead of four, as its volume acts inside the solver.
void VudaveDuzeder::createTonestacks()
{
    const float rate = getSampleRate();
    ch1Tonestack =
        makeFactorized<Ch1TonestackWrapper>(new VudaveDuzederCh1Tonestack(tonestackSourceResistance, rate));
    ch2Tonestack =
        makeFactorized<TonestackWrapper>(new VudaveDuzederCh2Tonestack(tonestackSourceResistance, rate));
    ch3Tonestack =
        makeFactorized<TonestackWrapper>(new VudaveDuzederCh3Tonestack(tonestackSourceResistance, rate));
}

void VudaveDuzeder::configureCores()
{
    // Each solver at its idle point, each DC blocker pre-charged to its solver's idle output voltage, so the
    // preamp starts without a DC step.
    VudaveDuzederPreampData::configure(ch1Core);
    VudaveDuzederPreampData::configure(ch2Core);
    VudaveDuzederPreampData::configure(ch3Core);
    using namespace VudaveDuzederPreampData;
    // Read after the configure calls, which set up the idle states. Channel 1 is scalar, while in
    // the other two the last lane carries the final stage, so that lane selects both the state
    // index and the value.
    const double idleOutputs[3] = {ch1Core.idleState[ch1Core.outputIndex],
                                   ch2Core.idleState[ch2Core.outputIndex[ch2LastLane]].get(ch2LastLane),
                                   ch3Core.idleState[ch3Core.outputIndex[ch3LastLane]].get(ch3LastLane)};
    DCFilter* blockers[3] = {&ch1DcBlocker, &ch2DcBlocker, &ch3DcBlocker};
    for (int c = 0; c < 3; ++c)
    {
        // Replaces the initial cutoff the blockers were constructed with.
        blockers[c]->setFrequency(dcBlockerCutoffHz);
        blockers[c]->setMemory(idleOutputs[c], 0.0, true);
    }
}

int VudaveDuzeder::threePositionsOf(float value) noexcept
{
    // Clamped before it selects a row: a value outside [0, 1] or a NaN can never index past the table.
    const float v = value >= 0.0f ? (value <= 1.0f ? value : 1.0f) : 0.0f;
    // Truncation picks the third: 0.5 gives 1.5 and so 1, while 1.0 gives 3, which the next line
    // holds at 2.
    const int position = static_cast<int>(v * 3.0f);
    return position > 2 ? 2 : position;
}

// Example: 0.5 gives 0.1 and 0.75 gives 1.8 * 0.25 + 0.1 = 0.55, so the first half of the travel
// covers only a tenth of the track.
float VudaveDuzeder::potTaperOf(float v) noexcept
{
    return VudaveDuzederTapers::bassTaper(v);
}

// The ends stay off the track's limits: 0 gives 0.005 and 1 gives 0.995.
float VudaveDuzeder::clampedPotTaperOf(float v) noexcept
{
    return VudaveDuzederTapers::limitPosition(potTaperOf(v));
}

// Routes one normalised value by index. Solver values are stored first and then announced with
// publishControls, so a new solver control must follow the same order; filter parameters go
// directly to their wrappers.
void VudaveDuzeder::onParameterValueChange(int index, float value)
{
    const auto store = [](std::atomic<double>& target, double v)
    { target.store(v, std::memory_order_relaxed); };
    // Resistances as the solvers hold them: 1/R, or 0 (open) above 1e8 ohm.
    const auto conductance = [](double resistance) { return Ch1Core::conductance(resistance); };
    switch (index)
    {
    case statusParameter:
        setProcessingMode(value >= 0.5f ? ProcessingMode::Process : ProcessingMode::Bypass);
        break;
    case channelParameter:
        // Needs no publishControls: the preamp reads this atomic itself at each block.
        channel.store(threePositionsOf(value), std::memory_order_relaxed);
        break;
    case ch1VolumeParameter:
    {
        // The volume pot's lower leg in parallel with 1 MOhm.
        const double r = static_cast<double>(clampedPotTaperOf(value) * ch1VolumePotKilohms) * 1000.0;
        // The pot value is in kilohms, hence the factor 1000 above. At half travel r is a tenth of
        // the pot, and the clamped taper keeps it above zero.
        store(staged.ch1VolumeConductance, conductance(r * ch1VolumeShunt / (r + ch1VolumeShunt)));
        publishControls();
        break;
    }
    case ch2GainParameter:
    {
        // Not held off the track's end: at 0 the grid resistor reaches its 1 ohm floor. A NaN acts as 0.
        const float t = potTaperOf(value);
        const double position = t >= 0.0f ? static_cast<double>(t) : 0.0;
        store(staged.ch2GainConductance, conductance(position * ch2GainPot + ch2GainSeries));
        publishControls();
        break;
    }
    case ch3GainParameter:
        // With the clamped taper at least 0.5 percent of the pot remains, so no series resistor is
        // added as in channel 2.
        store(staged.ch3GainConductance,
              conductance(static_cast<double>(clampedPotTaperOf(value)) * ch3GainPot));
        publishControls();
        break;
    case ch2ModeParameter:
        staged.ch2ModeOn.store(value >= 0.5f, std::memory_order_relaxed);
        publishControls();
        break;
    case ch1BassParameter:
    case ch1MidParameter:
    case ch1TrebleParameter:
        // The subtraction turns the index into the filter's own number: bass 0, middle 1, treble
        // 2. It relies on these enum entries staying adjacent and in this order.
        ch1Tonestack->setFilterParameter(index - ch1BassParameter, value);
        break;
    case ch2BassParameter:
    case ch2MidParameter:
    case ch2TrebleParameter:
    case ch2VolumeParameter:
        // Same offset scheme with a fourth entry: volume becomes 3.
        ch2Tonestack->setFilterParameter(index - ch2BassParameter, value);
        break;
    case ch3BassParameter:
    case ch3MidParameter:
    case ch3TrebleParameter:
    case ch3VolumeParameter:
        ch3Tonestack->setFilterParameter(index - ch3BassParameter, value);
        break;
    case midCutSwitchParameter:
        midCut->setFilterParameter(0, value);
        break;
    case midCutPotBParameter:
        // The numbers are written out because pot B comes before pot A in the enum but after it in
        // the filter; subtracting the switch's index would swap the pots.
        midCut->setFilterParameter(2, value);
        break;
    case midCutPotAParameter:
        midCut->setFilterParameter(1, value);
        break;
    case masterSelectParameter:
    case master1Parameter:
    case master2Parameter:
    case presenceParameter:
    case deepParameter:
        // Both taps belong to one network, so each change must reach both wrappers or they would
        // model different control settings.
        reactivePre->setFilterParameter(index - masterSelectParameter, value);
        reactivePost->setFilterParameter(index - masterSelectParameter, value);
        break;
    case circuitModeParameter:
        setCircuitMode(static_cast<CircuitMode::Value>(threePositionsOf(value)));
        break;
    default:
        break;
    }
}

void VudaveDuzeder::publishControls() noexcept
{
    // The release increment comes after the relaxed stores, so a reader that sees the new version
    // also sees the values stored before it.
    staged.version.fetch_add(1, std::memory_order_release);
}

// Copies the staged values into the solvers if the version has moved. The components, mixes and
// controlsTaken are plain memory, so this must not run at the same time as a preamp block.
void VudaveDuzeder::takeOverControls() noexcept
{
    const uint32_t version = staged.version.load(std::memory_order_acquire);
    if (version == controlsTaken)
        return;
    // Recorded before the values are read: a change published during the copy bumps the version
    // again and is taken at the next call.
    controlsTaken = version;
    const auto value = [](const std::atomic<double>& v) { return v.load(std::memory_order_relaxed); };
    // The values are already conductances and are copied as they are. Channels 2 and 3 receive
    // theirs in lane 0 alone, the first stage.
    ch1Core.components[Ch1Core::rv] = value(staged.ch1VolumeConductance);
    ch2Core.components[Ch2Core::rgb].set(0, value(staged.ch2GainConductance));
    ch3Core.components[Ch3Core::rgb].set(0, value(staged.ch3GainConductance));

    // "Ch2 Mode" switches the second valve's cathode bypass (seen from stage 0 in series with 22 kOhm and
    // from stage 1 straight to ground) and the capacitor across stage 0's ladder.
    const bool on = staged.ch2ModeOn.load(std::memory_order_relaxed);
    // The same bypass appears in the equations of two stages, so lanes 0 and 1 must change
    // together.
    ch2Core.components[Ch2Core::ckb].set(0, on ? ch2ModeBypassOn : ch2ModeBypassOff);
    ch2Core.components[Ch2Core::cka].set(1, on ? ch2ModeBypassOn : ch2ModeBypassOff);
    ch2Core.components[Ch2Core::c25].set(0, on ? ch2ModeBridgeOn : ch2ModeBridgeOff);
    // The voicings keep running either way; the switch only chooses which signal passes.
    ch2Voicing1.mix = on ? 0.0f : 1.0f;
    // With the mode off, voicings 1 and 2 act in series; with it on, the third acts alone.
    ch2Voicing2.mix = on ? 0.0f : 1.0f;
    ch2Voicing3.mix = on ? 1.0f : 0.0f;
}

void VudaveDuzeder::setSpeakerLoad(const SpeakerReactiveLoad& load)
{
    // One load goes to both taps, which must describe the same loudspeaker.
    applySpeakerLoad<VudaveDuzederPowerAmpReactive>(*reactivePre, *reactivePost, load);
}

// Passes the rate to every stage, including the channels not selected, so a later channel switch
// finds them at the right rate.
void VudaveDuzeder::onSampleRateChange(float newSampleRate)
{
    cathodeFollower->setSampleRate(static_cast<double>(newSampleRate));
    inputFilter->setSampleRate(newSampleRate);
    ch1Tonestack->setSampleRate(newSampleRate);
    ch2Tonestack->setSampleRate(newSampleRate);
    ch3Tonestack->setSampleRate(newSampleRate);
    midCut->setSampleRate(newSampleRate);
    reactivePre->setSampleRate(newSampleRate);
    reactivePost->setSampleRate(newSampleRate);
    ch1Core.sampleRate = newSampleRate;
    ch2Core.sampleRate = newSampleRate;
    ch3Core.sampleRate = newSampleRate;
    pushPull->setSampleRate(static_cast<double>(newSampleRate));
    for (DCFilter* blocker : {&ch1DcBlocker, &ch2DcBlocker, &ch3DcBlocker})
        blocker->setSampleRate(static_cast<double>(newSampleRate));
    for (VicanekFilter<double>* voicing : {&ch2Voicing1, &ch2Voicing2, &ch2Voicing3, &ch3Voicing})
    {
        // The rate is a plain field here, so the coefficients must be recomputed explicitly.
        voicing->sampleRate = newSampleRate;
        voicing->updateCoefficients();
    }
}

void VudaveDuzeder::onMemoryReset()
{
    cathodeFollower->reset();
    inputFilter->resetMemory();
    ch1Tonestack->resetMemory();
    ch2Tonestack->resetMemory();
    ch3Tonestack->resetMemory();
    midCut->resetMemory();
    reactivePre->resetMemory();
    reactivePost->resetMemory();
    // Published control changes enter the solvers before these return to their idle states.
    takeOverControls();
    ch1Core.resetToIdleState();
    ch2Core.resetToIdleState();
    ch3Core.resetToIdleState();
    pushPull->resetMemory();
    for (DCFilter* blocker : {&ch1DcBlocker, &ch2DcBlocker, &ch3DcBlocker})
        blocker->resetMemory();
    for (VicanekFilter<double>* voicing : {&ch2Voicing1, &ch2Voicing2, &ch2Voicing3, &ch3Voicing})
        voicing->resetMemory();
}

float VudaveDuzeder::onLatencyRequested() const
{
    return static_cast<float>(latencySamples);
}

NewtonIterationCounts VudaveDuzeder::getNewtonIterationCounts() const noexcept
{
    NewtonIterationCounts total;
    // Each solver keeps its own count, and a block runs only the selected channel's, so the total
    // needs all three.
    for (const NewtonIterationCounts* counts :
         {&ch1Core.iterationCounts, &ch2Core.iterationCounts, &ch3Core.iterationCounts})
        total += *counts;
    return total;
}

const VicanekFilter<double>& VudaveDuzeder::getCh2Voicing(int index) const noexcept
{
    // An index other than 0 or 1 gives the third voicing.
    return index == 0 ? ch2Voicing1 : (index == 1 ? ch2Voicing2 : ch2Voicing3);
}

const DCFilter& VudaveDuzeder::getDcBlocker(int channelIndex) const noexcept
{
    // Here too an index other than 0 or 1 falls through to the last channel.
    return channelIndex == 0 ? ch1DcBlocker : (channelIndex == 1 ? ch2DcBlocker : ch3DcBlocker);
}

void VudaveDuzeder::processCommonStages(double* samples, int numSamples) noexcept
{
    VudaveDuzederCathodeFollowerStage& follower = *cathodeFollower;
    // The follower's DC blocker carries memory from sample to sample and is shared by all
    // channels, so the samples must go through in order.
    for (int i = 0; i < numSamples; ++i)
        samples[i] = follower.process(samples[i]) * cathodeFollowerGain;
    midCut->process(samples, samples, numSamples);
}

void VudaveDuzeder::processPreampCh1(double* samples, int numSamples) noexcept
{
    // The solver and blocker advance together sample by sample; the linear tone stack can then
    // take the whole block.
    for (int i = 0; i < numSamples; ++i)
        samples[i] = ch1DcBlocker.process(ch1Core.process(samples[i]));
    ch1Tonestack->process(samples, samples, numSamples);
    processCommonStages(samples, numSamples);
}

void VudaveDuzeder::processPreampCh2(double* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        // The stages are solved side by side in lanes, so process must come first and cascadeLanes
        // then moves the signal along. A sample needs several calls to pass through, which causes
        // this channel's delay.
        ch2Core.process(samples[i]);
        samples[i] = ch2DcBlocker.process(cascadeLanes(ch2Core, VudaveDuzederPreampData::ch2LastLane));
    }
    ch2Tonestack->process(samples, samples, numSamples);
    processCommonStages(samples, numSamples);
    // All three run at every setting, so their memories follow the signal and a mode switch does
    // not start from stale state.
    ch2Voicing1.process(samples, samples, numSamples);
    ch2Voicing2.process(samples, samples, numSamples);
    ch2Voicing3.process(samples, samples, numSamples);
}

void VudaveDuzeder::processPreampCh3(double* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        ch3Core.process(samples[i]);
        // Same scheme as channel 2 with its own last lane; this is the longest delay, which
        // latencySamples reports for every channel.
        samples[i] = ch3DcBlocker.process(cascadeLanes(ch3Core, VudaveDuzederPreampData::ch3LastLane));
    }
    ch3Tonestack->process(samples, samples, numSamples);
    processCommonStages(samples, numSamples);
    ch3Voicing.process(samples, samples, numSamples);
}

void VudaveDuzeder::onProcessPreamp(const double* input, double* output, int numSamples)
{
    // An empty block returns before the takeover, so staged changes wait for the next block with
    // samples.
    if (numSamples <= 0)
        return;
    takeOverControls();
    // A non-finite input sample enters as silence, so it cannot stay in any filter's memory.
    for (int i = 0; i < numSamples; ++i)
        output[i] = std::isfinite(input[i]) ? input[i] : 0.0;
    // The input network is linear and ahead of every solver: it runs over the whole block first.
    inputFilter->process(output, output, numSamples);

    // The channel is read once per block, so a switch takes effect at a block boundary. The
    // solvers of the other channels stand still and keep their state until selected again.
    switch (getChannel())
    {
    case 0:
        processPreampCh1(output, numSamples);
        break;
    case 1:
        processPreampCh2(output, numSamples);
        break;
    default:
        processPreampCh3(output, numSamples);
        break;
    }
}

void VudaveDuzeder::onProcessPoweramp(const double* input, double* output, int numSamples)
{
    if (numSamples <= 0)
        return;
    // In power-amp mode the block comes from outside the model; silence stands in for non-finite input.
    for (int i = 0; i < numSamples; ++i)
        output[i] = std::isfinite(input[i]) ? input[i] : 0.0;
    // The order follows the circuit: controls and grid drive, then the nonlinear valve pair, then
    // the loudspeaker tap. The pair between them is not linear, so the two filters cannot be
    // merged or swapped.
    reactivePre->process(output, output, numSamples);
    pushPull->process(output, output, numSamples);
    reactivePost->process(output, output, numSamples);
}

} // namespace Pyravin
