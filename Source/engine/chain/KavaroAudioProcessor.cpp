/*
 * Runs an amplifier chain on blocks of doubles: a pre graph at the outer sample rate, an
 * oversampled graph, a subsonic stage, a mixer of two cabinets per channel and an effects graph.
 * The slot table decides what the graphs hold, and refreshGraphs carries a change of it over,
 * dividing the slots up to the amplifier at the first oversampled module. Parameter and metadata
 * hooks switch the stages, set the cabinets and choose which kind of cabinet sits on the mixers.
 * Cabinet loads live in atomics, are blended by the balance and go to the amplifier from either
 * thread.
 */
#include "engine/chain/KavaroAudioProcessor.h"

#include "devices/AmpSimulatorProcessor.h"
#include "pyravin_core/math/FiniteSamples.h"

#include <algorithm>
#include <cmath>
#include <vector>

using Pyravin::AudioProcessor;
using Pyravin::Result;
using Pyravin::SpeakerReactiveLoad;
using Pyravin::String;
using Pyravin::Variant;

const String KavaroAudioProcessor::Metadata::Cab1Model = "Cab1Model";
const String KavaroAudioProcessor::Metadata::Cab2Model = "Cab2Model";
const String KavaroAudioProcessor::Metadata::Cab1IRPath = "Cab1IRPath";
const String KavaroAudioProcessor::Metadata::Cab2IRPath = "Cab2IRPath";
const String KavaroAudioProcessor::Metadata::Cab1Type = "Cab1Type";
const String KavaroAudioProcessor::Metadata::Cab2Type = "Cab2Type";
// Both cabinets share these two texts, so Cab2Type also takes a value that begins with Cab1.
const String KavaroAudioProcessor::Metadata::Value::CabTypeExternal = "Cab1TypeExternal";
const String KavaroAudioProcessor::Metadata::Value::CabTypeInternal = "Cab1TypeInternal";

namespace
{
// The path key of the user impulse-response stage's only slot.
const String impulseResponsePathKey = "IRPath0";

// Index i here must mean the same as index i in fromValues, which passes the array on by position.
// Reordering one without the other would, for example, swap a resistance such as values[6] (RX)
// with values[7] (C1).
void toValues(const SpeakerReactiveLoad& load, double values[11]) noexcept
{
    const double fields[11] = {load.R0, load.R1, load.R2, load.R3, load.R4, load.RP,
                               load.RX, load.C1, load.L1, load.L2, load.L3};
    for (int i = 0; i < 11; ++i)
        values[i] = fields[i];
}

SpeakerReactiveLoad fromValues(const double v[11]) noexcept
{
    return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]};
}

// Chain parameters 4 to 12 (and 13 to 21) in order: the built-in cabinet's parameter and the user
// impulse-response stage's parameter each control reaches (-1: none).
struct CabinetControlTarget
{
    // No row has -1 here, so onParameterValueChange uses this index without a check, unlike the
    // one below.
    int builtIn;
    int impulseResponse;
};
constexpr CabinetControlTarget cabinetControlTargets[9] = {{1, -1}, {2, -1}, {3, -1}, {4, -1}, {5, 2},
                                                           {6, 3},  {19, 4}, {21, 8}, {22, 1}};
} // namespace

Pyravin::Array<Pyravin::PolyphaseIIRPrototype<double>> KavaroAudioProcessor::Oversampling::prototypes()
{
    Pyravin::Array<Pyravin::PolyphaseIIRPrototype<double>> stages;
    stages.insertLast({0.01, 0.0, 8});
    stages.insertLast({0.025, 0.0, 4});
    stages.insertLast({0.05, 0.0, 2});
    return stages;
}

// Aims at four times 44100 Hz whatever the outer rate is, rounded up to a power of two from 1 to
// 8. 44100 gives 4, 48000 gives 3.675 and so 4, 96000 gives 1.8375 and so 2, 192000 gives 1, and
// 32000 gives 5.5125, then 6, then 8.
int KavaroAudioProcessor::Oversampling::factorFor(float sampleRate) noexcept
{
    constexpr int maximum = 8;
    const double wanted = std::ceil((44100.0 / static_cast<double>(sampleRate)) * 4.0);
    // The negated comparison also catches NaN, and a rate of 0 gives infinity: both end at 8 here,
    // before the conversion to int below, which would be undefined for them.
    if (!(wanted < maximum))
        return maximum;
    int factor = wanted < 1.0 ? 1 : static_cast<int>(wanted);
    int power = 1;
    while (power < factor)
        power *= 2;
    return power < maximum ? power : maximum;
}

KavaroAudioProcessor::KavaroAudioProcessor(KavaroCabinetManager& manager, float sampleRate)
    : Pyravin::ProgrammableSpecializedAudioProcessor<double>("Kavaro", numParameters, 2, 2, sampleRate),
      preGraphLeft(1, 1, sampleRate), preGraphRight(1, 1, sampleRate), effectsGraphMono(1, 1, sampleRate),
      effectsGraphMonoToStereo(1, 2, sampleRate), effectsGraphStereo(2, 2, sampleRate),
      oversampler(Oversampling::prototypes(), 44100.0f),
      azimutCab1Left(KavaroCabinet::getTransparentCabinet()->irHandler.get(), sampleRate),
      azimutCab1Right(KavaroCabinet::getTransparentCabinet()->irHandler.get(), sampleRate),
      azimutCab2Left(KavaroCabinet::getTransparentCabinet()->irHandler.get(), sampleRate),
      azimutCab2Right(KavaroCabinet::getTransparentCabinet()->irHandler.get(), sampleRate),
      razizCab1Left("Convolver1L", sampleRate), razizCab1Right("Convolver1R", sampleRate),
      razizCab2Left("Convolver2L", sampleRate), razizCab2Right("Convolver2R", sampleRate),
      cabinetMixerLeft(2, 2, sampleRate), cabinetMixerRight(2, 2, sampleRate), cabinetManager(manager)
{
    // Both cabinets start with the same load, so until a model is applied the blend equals that
    // load at whatever balance is set.
    double defaults[11];
    toValues(getDefaultSpeakerLoad(), defaults);
    for (auto& load : cabSpeakerLoads)
        for (int i = 0; i < 11; ++i)
            load[i].store(defaults[i]);

    // The chain's level control reaches both parameter 22 of the built-in cabinets and parameter 1
    // of the impulse-response stages (last row of the table), and the two kinds have different
    // ranges.
    const Pyravin::Range<float> levelRange{-36.0f, 0.0f};
    const Pyravin::Range<float> inputLevelRange{-18.0f, 18.0f};
    for (BuiltInCabinet* cabinet : {&azimutCab1Left, &azimutCab1Right, &azimutCab2Left, &azimutCab2Right})
        cabinet->setParameterRange(22, levelRange);
    for (ImpulseResponseCabinet* cabinet : {&razizCab1Left, &razizCab1Right, &razizCab2Left, &razizCab2Right})
        cabinet->setParameterRange(1, inputLevelRange);

    registerMetadata(Metadata::Cab1Model, Variant());
    registerMetadata(Metadata::Cab2Model, Variant());
    registerMetadata(Metadata::Cab1IRPath, Variant());
    registerMetadata(Metadata::Cab2IRPath, Variant());
    // The default type agrees with the built-in cabinets that are put on the mixer branches below.
    registerMetadata(Metadata::Cab1Type, Variant(Metadata::Value::CabTypeInternal));
    registerMetadata(Metadata::Cab2Type, Variant(Metadata::Value::CabTypeInternal));

    oversampledGraphLeft = new Graph(1, 1, sampleRate);
    oversampledGraphLeft->setSampleRate(44100.0f * static_cast<float>(oversampler.getOversamplingFactor()));
    // The left graph goes in before the right one. The members keep pointing at both, because
    // refreshGraphs fills them and settleProcessor reads their rate, block size and tempo.
    oversampler.getProcessors().insertLast(oversampledGraphLeft);
    oversampledGraphRight = new Graph(1, 1, sampleRate);
    oversampledGraphRight->setSampleRate(44100.0f * static_cast<float>(oversampler.getOversamplingFactor()));
    oversampler.getProcessors().insertLast(oversampledGraphRight);
    oversampler.setOversamplingFactor(4);

    // The branch number is the cabinet number and the mixer is the channel. placeCabinet counts on
    // this when it swaps a branch.
    cabinetMixerLeft.setBranchProcessor(0, &azimutCab1Left);
    cabinetMixerLeft.setBranchProcessor(1, &azimutCab2Left);
    cabinetMixerRight.setBranchProcessor(0, &azimutCab1Right);
    cabinetMixerRight.setBranchProcessor(1, &azimutCab2Right);

    subsonicLeft.setSampleRate(sampleRate);
    subsonicRight.setSampleRate(sampleRate);
    // Comes last, so that the loads, ranges, metadata keys, graphs and mixer branches used by the
    // parameter and metadata hooks are in place before a program is applied.
    reloadProgram();
}

KavaroAudioProcessor::~KavaroAudioProcessor() = default;

// There is no range check: a cabinet other than 0 means the second one, and a channel other than 0
// means the right one.
KavaroAudioProcessor::BuiltInCabinet& KavaroAudioProcessor::getBuiltInCabinet(int cabinet,
                                                                              int channel) noexcept
{
    if (cabinet == 0)
        return channel == 0 ? azimutCab1Left : azimutCab1Right;
    return channel == 0 ? azimutCab2Left : azimutCab2Right;
}

KavaroAudioProcessor::ImpulseResponseCabinet&
KavaroAudioProcessor::getImpulseResponseCabinet(int cabinet, int channel) noexcept
{
    if (cabinet == 0)
        return channel == 0 ? razizCab1Left : razizCab1Right;
    return channel == 0 ? razizCab2Left : razizCab2Right;
}

//======================================================================================================================
// Slots and graphs.

void KavaroAudioProcessor::settleProcessor(int slot, KavaroModule::Instance& instance)
{
    // Plays settleSeconds of silence through both processors of the instance and drops the output,
    // so their state has already run in when they join a graph. Slots behind the amplifier are
    // left alone. The processors run on the calling thread, so the instance must not be playing in
    // a graph meanwhile.
    if (slot < 0 || slot > amplifierSlot)
        return;
    // The graph the slot will play in, found as refreshGraphs finds it with the instance in the slot.
    int split = -1;
    // The instance stands in for whatever the slot holds now. If it is itself the first
    // oversampled module, the split falls on its own slot and it settles at the oversampled rate.
    for (int s = 0; s < numSlots && split < 0; ++s)
        if (const KavaroModule::Instance* candidate = s == slot ? &instance : getInstance(s))
            if (const auto* descriptor = Kavaro::Model::getDescriptor(candidate->getModel());
                descriptor != nullptr && descriptor->oversampled)
                split = s;
    if (split < 0)
        split = amplifierSlot;
    const Graph& graph = slot < split ? preGraphLeft : *oversampledGraphLeft;
    // A graph that has no block size yet reports none above 0, and the loop below would not
    // advance with a step of 0.
    const int block = graph.getBlockSize() > 0 ? graph.getBlockSize() : 1024;
    const int total = static_cast<int>(std::ceil(settleSeconds * graph.getSampleRate()));
    std::vector<double> silence(static_cast<size_t>(block), 0.0), output(static_cast<size_t>(block));
    for (int channel = 0; channel < 2; ++channel)
    {
        auto& processor = instance.getProcessor(channel);
        processor.setSampleRate(graph.getSampleRate());
        processor.setBlockSize(block);
        processor.setBpm(graph.getBpm());
        // The last block is cut to what is left: a total of 2500 with blocks of 1024 runs 1024,
        // 1024 and 452 samples.
        for (int done = 0; done < total; done += block)
            processor.processMono(silence.data(), output.data(), std::min(block, total - done));
    }
}

void KavaroAudioProcessor::setProcessor(int slot, KavaroModule::Instance* instance)
{
    // The slot indexes the table directly, so it must lie between 0 and numSlots - 1. The pointer
    // is stored first because refreshGraphs reads the table.
    instances[slot].store(instance, std::memory_order_release);
    refreshGraphs();
    // The load is pushed only to the amplifier present at the time of a blend, so a newly placed
    // one has to be given it here.
    if (slot == amplifierSlot)
        refreshCabinetSpeakerLoad();
}

void KavaroAudioProcessor::removeProcessor(int slot)
{
    // Only the table entry is cleared and the graphs let go of the slot; the instance itself is
    // not deleted here.
    instances[slot].store(nullptr, std::memory_order_release);
    refreshGraphs();
}

void KavaroAudioProcessor::moveProcessor(int from, int to)
{
    // The empty-slot move of the slot controller's table: the first empty slot from the destination towards
    // the source absorbs the shift; without one every slot in between moves one step towards the source.
    KavaroModule::Instance* table[numSlots];
    // The move is worked out on a copy and written back slot by slot. The graphs are refreshed
    // once, after the last store, so they are built from the finished order.
    for (int i = 0; i < numSlots; ++i)
        table[i] = instances[i].load();
    Pyravin::PointersArray<KavaroModule::Instance> moved(numSlots);
    for (int i = 0; i < numSlots; ++i)
        moved.set(i, table[i]);
    moved.move(from, to, true);
    for (int i = 0; i < numSlots; ++i)
        instances[i].store(moved[i], std::memory_order_release);
    refreshGraphs();
}

void KavaroAudioProcessor::refreshGraphs()
{
    // The split is the first slot with an oversampled module, and whatever follows it up to the
    // amplifier is oversampled too. With such modules in slots 2 and 4, slot 3 also runs in the
    // oversampled graph, which avoids leaving the higher rate and coming back. With none, the
    // split is the amplifier's slot.
    int split = -1;
    for (int slot = 0; slot < numSlots && split < 0; ++slot)
        if (KavaroModule::Instance* instance = getInstance(slot))
            if (const auto* descriptor = Kavaro::Model::getDescriptor(instance->getModel());
                descriptor != nullptr && descriptor->oversampled)
                split = slot;
    if (split < 0)
        split = amplifierSlot;
    splitSlot = split;

    // Removals first, so that a processor changing graphs is never in two graphs at once.
    for (int slot = 0; slot <= amplifierSlot; ++slot)
    {
        KavaroModule::Instance* instance = getInstance(slot);
        // An empty slot is taken out of both pairs of graphs, by this test and the one below; an
        // occupied slot only out of the pair it does not belong to.
        if (instance == nullptr || slot >= split)
        {
            preGraphLeft.removeProcessor(slot);
            preGraphRight.removeProcessor(slot);
        }
        if (instance == nullptr || slot < split)
        {
            oversampledGraphLeft->removeProcessor(slot);
            oversampledGraphRight->removeProcessor(slot);
        }
    }
    for (int slot = 0; slot <= amplifierSlot; ++slot)
        if (KavaroModule::Instance* instance = getInstance(slot))
        {
            Graph& left = slot < split ? preGraphLeft : *oversampledGraphLeft;
            Graph& right = slot < split ? preGraphRight : *oversampledGraphRight;
            // Up to the amplifier, the two processors of an instance are its left and right
            // channel, and the slot number is kept as the position in either graph.
            left.insertProcessor(slot, &instance->getProcessor(0));
            right.insertProcessor(slot, &instance->getProcessor(1));
        }
    for (int slot = cabinetSlot + 1; slot < numSlots; ++slot)
    {
        if (KavaroModule::Instance* instance = getInstance(slot))
        {
            // Behind the cabinet the two processors mean something else: 0 plays in mono and 1
            // when the output is stereo. Processor 1 sits in two graphs at once, which works
            // because a block runs through just one of the three effects graphs.
            effectsGraphMono.insertProcessor(slot, &instance->getProcessor(0));
            effectsGraphMonoToStereo.insertProcessor(slot, &instance->getProcessor(1));
            effectsGraphStereo.insertProcessor(slot, &instance->getProcessor(1));
        }
        else
        {
            effectsGraphMono.removeProcessor(slot);
            effectsGraphMonoToStereo.removeProcessor(slot);
            effectsGraphStereo.removeProcessor(slot);
        }
    }
    // A newly inserted module has not yet been given the on or off state of its section, so the
    // modes are applied again after the graphs are filled.
    refreshMasterProcessingMode();
}

AudioProcessor::ProcessingMode::Value KavaroAudioProcessor::modeOf(float status) noexcept
{
    // 0.5 already counts as on, 0.49 as off, and so does NaN, since its comparison is false.
    return status >= 0.5f ? ProcessingMode::Process : ProcessingMode::Bypass;
}

void KavaroAudioProcessor::refreshMasterProcessingMode()
{
    const auto stomps = modeOf(getParameterValue(Parameter::stompsStatus));
    const auto amplifier = modeOf(getParameterValue(Parameter::amplifierStatus));
    const auto cabinets = modeOf(getParameterValue(Parameter::cabinetStatus));
    const auto effects = modeOf(getParameterValue(Parameter::effectsStatus));
    for (int slot = 0; slot < numSlots; ++slot)
    {
        KavaroModule::Instance* instance = getInstance(slot);
        // The cabinet stage is switched through the two mixers below, not through an instance.
        // Bypassed modules stay in their graphs, so switching a section does not move the split.
        if (instance == nullptr || slot == cabinetSlot)
            continue;
        const auto mode = slot < amplifierSlot ? stomps : slot == amplifierSlot ? amplifier : effects;
        const bool immediate = slot == amplifierSlot;
        instance->getProcessor(0).setMasterProcessingMode(mode, immediate);
        instance->getProcessor(1).setMasterProcessingMode(mode, immediate);
    }
    cabinetMixerLeft.setMasterProcessingMode(cabinets, true);
    cabinetMixerRight.setMasterProcessingMode(cabinets, true);
}

void KavaroAudioProcessor::refreshCabinetSpeakerLoad()
{
    // Either thread asks: the message thread for a new cabinet or amplifier, the audio thread for a
    // MIDI-driven balance. One of them blends and publishes at a time; a thread that finds the work taken
    // leaves its request to the one doing it, which blends again before it lets go. The last request always
    // lands and neither thread waits.
    speakerLoadRequested.store(true, std::memory_order_release);
    while (!speakerLoadRefreshing.exchange(true, std::memory_order_acquire))
    {
        // The request is cleared before the blend, not after it. One that arrives during the blend
        // sets the flag again and causes another round with the newer values.
        while (speakerLoadRequested.exchange(false, std::memory_order_acq_rel))
            applyBlendedSpeakerLoad();
        speakerLoadRefreshing.store(false, std::memory_order_release);
        // A request can land after the last exchange above but before the release, when its thread
        // still finds the work taken and leaves. This second look picks it up; without it that
        // load would wait for the next change.
        if (!speakerLoadRequested.load(std::memory_order_acquire))
            break;
    }
}

void KavaroAudioProcessor::applyBlendedSpeakerLoad()
{
    // Without an amplifier nothing is blended or published, and blendedLoad keeps its earlier
    // values until setProcessor places one and asks again.
    KavaroModule::Instance* amplifier = getInstance(amplifierSlot);
    if (amplifier == nullptr)
        return;
    const double b = static_cast<double>(getParameterValue(Parameter::balance));
    double blended[11];
    for (int i = 0; i < 11; ++i)
    {
        // The eleven values are blended one by one in a straight line: with a balance of 0.25,
        // loads of 4 and 8 give 0.75 * 4 + 0.25 * 8 = 5. A balance of 0 takes the first cabinet
        // alone, 1 the second.
        blended[i] = (1.0 - b) * cabSpeakerLoads[0][i].load(std::memory_order_relaxed) +
                     b * cabSpeakerLoads[1][i].load(std::memory_order_relaxed);
        blendedLoad[i].store(blended[i], std::memory_order_relaxed);
    }
    const SpeakerReactiveLoad load = fromValues(blended);
    // A processor in the amplifier slot that is not an amplifier simulation fails the cast and is
    // passed over, though the blended values are still published.
    for (int channel = 0; channel < 2; ++channel)
        if (auto* amp =
                dynamic_cast<Pyravin::AmpSimulatorProcessor<double>*>(&amplifier->getProcessor(channel)))
            amp->setSpeakerLoad(load);
}

SpeakerReactiveLoad KavaroAudioProcessor::getBlendedSpeakerLoad() const noexcept
{
    double values[11];
    for (int i = 0; i < 11; ++i)
        values[i] = blendedLoad[i].load(std::memory_order_relaxed);
    return fromValues(values);
}

//======================================================================================================================
// Parameters and metadata.

void KavaroAudioProcessor::onParameterValueChange(int index, float value)
{
    if (index < 0 || index >= numParameters)
        return;
    if (index <= Parameter::effectsStatus)
    {
        // The modes are read back with getParameterValue and not from the argument, so the
        // parameter must already hold its new value when this hook runs. The same goes for the
        // balance below.
        refreshMasterProcessingMode();
        return;
    }
    if (index == Parameter::balance)
    {
        for (CabinetMixer* mixer : {&cabinetMixerLeft, &cabinetMixerRight})
        {
            // The gains add up to 1 and are the weights applyBlendedSpeakerLoad uses, so the
            // amplifier's load follows what is heard: 0.25 gives 0.75 of the first cabinet and
            // 0.25 of the second.
            mixer->setBranchGain(0, 1.0f - value);
            mixer->setBranchGain(1, value);
        }
        refreshCabinetSpeakerLoad();
        return;
    }
    const int cabinet = index < Parameter::firstCabinet2 ? 0 : 1;
    // The subscript must stay within 0 to 8, so the nine controls of a cabinet have to be
    // consecutive and in table order. Parameter 17, for example, is 13 + 4: row 4, hence built-in
    // parameter 5 and impulse-response parameter 2 of the second cabinet.
    const CabinetControlTarget& target =
        cabinetControlTargets[index - (cabinet == 0 ? Parameter::firstCabinet1 : Parameter::firstCabinet2)];
    // Both kinds of cabinet get the value, whichever is on the mixers, so a later change of type
    // finds the controls already set.
    for (int channel = 0; channel < 2; ++channel)
        getBuiltInCabinet(cabinet, channel).setParameterValue(target.builtIn, value);
    if (target.impulseResponse >= 0)
        for (int channel = 0; channel < 2; ++channel)
            getImpulseResponseCabinet(cabinet, channel).setParameterValue(target.impulseResponse, value);
}

Result KavaroAudioProcessor::onMetadataValueChangeRequested(const String& key, const Variant& value) const
{
    // The left stage answers for both channels, as onMetadataValueChange later gives the two the
    // same path.
    if (key.equals(Metadata::Cab1IRPath))
        return razizCab1Left.isMetadataValueChangeAllowed(impulseResponsePathKey, value);
    if (key.equals(Metadata::Cab2IRPath))
        return razizCab2Left.isMetadataValueChangeAllowed(impulseResponsePathKey, value);
    if ((key.equals(Metadata::Cab1Type) || key.equals(Metadata::Cab2Type)) &&
        !(value.isString() && (value.stringValue().equals(Metadata::Value::CabTypeInternal) ||
                               value.stringValue().equals(Metadata::Value::CabTypeExternal))))
        return Result(false, key + " metadata value must be \"Cab1TypeInternal\" or \"Cab1TypeExternal\"", 0);
    // Model names pass unchecked: applyCabinetModel turns an unknown name or a value that is not
    // text into the transparent cabinet.
    return Result(true, "OK", 0);
}

void KavaroAudioProcessor::onMetadataValueChange(const String& key, const Variant& value)
{
    if (key.equals(Metadata::Cab1Model) || key.equals(Metadata::Cab2Model))
        applyCabinetModel(key.equals(Metadata::Cab1Model) ? 0 : 1, value);
    else if (key.equals(Metadata::Cab1IRPath) || key.equals(Metadata::Cab2IRPath))
    {
        const int cabinet = key.equals(Metadata::Cab1IRPath) ? 0 : 1;
        for (int channel = 0; channel < 2; ++channel)
            getImpulseResponseCabinet(cabinet, channel).setMetadataValue(impulseResponsePathKey, value);
        // A new path gets a fresh chance, so an earlier failure is forgotten. This has to precede
        // placeCabinet, which reads the flag.
        impulseResponseUnavailable[cabinet].store(false, std::memory_order_relaxed);
        placeCabinet(cabinet);
    }
    else if (key.equals(Metadata::Cab1Type) || key.equals(Metadata::Cab2Type))
        applyCabinetType(key.equals(Metadata::Cab1Type) ? 0 : 1, value);
}

void KavaroAudioProcessor::applyCabinetModel(int cabinet, const Variant& value)
{
    // Message thread: the archive is read here, and each built-in cabinet rebuilds its kernels here for the
    // new grid; the audio thread adopts them at its next block start.
    int index = -1;
    // The index stays -1 for a value that is not text, for an unknown name and for an archive that
    // fails to load; all three lead to the transparent cabinet and its load.
    if (value.isString() && cabinetManager.containsCabinet(value.stringValue()))
    {
        index = cabinetManager.getCabinetIndex(value.stringValue());
        if (!cabinetManager.loadCabinet(index).success)
            index = -1;
    }
    const KavaroCabinet* model =
        index >= 0 ? cabinetManager.getCabinet(index) : cabinetManager.getTransparentCabinet();
    for (int channel = 0; channel < 2; ++channel)
        getBuiltInCabinet(cabinet, channel).setIRHandlerAsync(model->irHandler.get());
    loadedCabinets[cabinet].store(index, std::memory_order_relaxed);

    double load[11];
    toValues(model->speakerLoad, load);
    // The eleven values are stored before the blend is requested, so the blend that answers the
    // request sees the whole new load. The load follows the model even while the impulse-response
    // pair is playing.
    for (int i = 0; i < 11; ++i)
        cabSpeakerLoads[cabinet][i].store(load[i], std::memory_order_relaxed);
    refreshCabinetSpeakerLoad();
}

void KavaroAudioProcessor::applyCabinetType(int cabinet, const Variant& value)
{
    // Only the two known texts choose; any other value (refused by validation, but stored by a reload
    // without it) leaves the branches as they are.
    if (!value.isString())
        return;
    const bool builtIn = value.stringValue().equals(Metadata::Value::CabTypeInternal);
    if (!builtIn && !value.stringValue().equals(Metadata::Value::CabTypeExternal))
        return;
    // The choice is stored apart from the failure flag, so choosing the external type while its
    // file is unavailable is remembered, although the built-in pair keeps playing.
    impulseResponseChosen[cabinet].store(!builtIn, std::memory_order_relaxed);
    placeCabinet(cabinet);
}

void KavaroAudioProcessor::setImpulseResponseUnavailable(int cabinet)
{
    // The user's choice is left as it is. The flag holds until the next path arrives in
    // onMetadataValueChange, and it changes nothing audible while the built-in type is chosen.
    impulseResponseUnavailable[cabinet].store(true, std::memory_order_relaxed);
    placeCabinet(cabinet);
}

void KavaroAudioProcessor::placeCabinet(int cabinet)
{
    // An impulse response whose file cannot be played leaves its stage with the unit impulse or an earlier
    // file: the built-in pair plays instead, so the cabinet never passes the amplifier on unfiltered. The
    // swap is one pointer per mixer, taken at the next block, as a change of type is.
    const bool builtIn = !impulseResponseChosen[cabinet].load(std::memory_order_relaxed) ||
                         impulseResponseUnavailable[cabinet].load(std::memory_order_relaxed);
    for (int channel = 0; channel < 2; ++channel)
    {
        // The cast gives both arms a common type; pointers to the two cabinet classes would not
        // convert to each other.
        AudioProcessor* processor = builtIn
                                        ? static_cast<AudioProcessor*>(&getBuiltInCabinet(cabinet, channel))
                                        : &getImpulseResponseCabinet(cabinet, channel);
        // A branch that already holds the right cabinet is left untouched, so a repeated type or
        // path does not cause a swap.
        if (getCabinetMixer(channel).getBranchProcessor(cabinet) != processor)
            getCabinetMixer(channel).setBranchProcessor(cabinet, processor);
    }
}

//======================================================================================================================
// Processor hooks.

void KavaroAudioProcessor::onSampleRateChange(float sampleRate)
{
    preGraphLeft.setSampleRate(sampleRate);
    preGraphRight.setSampleRate(sampleRate);
    // The factor is settled first, so the oversampler gets the new rate with the factor that suits
    // it. The oversampled graphs are not set here, as they belong to the oversampler's processor
    // list.
    oversampler.setOversamplingFactor(Oversampling::factorFor(sampleRate));
    oversampler.setSampleRate(sampleRate);
    for (AudioProcessor* processor :
         std::initializer_list<AudioProcessor*>{&cabinetMixerLeft, &cabinetMixerRight, &effectsGraphMono,
                                                &effectsGraphMonoToStereo, &effectsGraphStereo})
        processor->setSampleRate(sampleRate);
    subsonicLeft.setSampleRate(sampleRate);
    subsonicRight.setSampleRate(sampleRate);
    // What the subsonic stages gathered at the old rate does not fit the new one, so they start
    // again from silence.
    subsonicLeft.reset();
    subsonicRight.reset();
}

void KavaroAudioProcessor::onBlockSizeChange(int blockSize)
{
    for (AudioProcessor* processor : std::initializer_list<AudioProcessor*>{
             &preGraphLeft, &preGraphRight, &oversampler, &cabinetMixerLeft, &cabinetMixerRight,
             &effectsGraphMono, &effectsGraphMonoToStereo, &effectsGraphStereo})
        processor->setBlockSize(blockSize);
}

void KavaroAudioProcessor::onBpmChange(float bpm)
{
    for (AudioProcessor* processor : std::initializer_list<AudioProcessor*>{
             &preGraphLeft, &preGraphRight, &oversampler, &cabinetMixerLeft, &cabinetMixerRight,
             &effectsGraphMono, &effectsGraphMonoToStereo, &effectsGraphStereo})
        processor->setBpm(bpm);
}

void KavaroAudioProcessor::onMemoryReset()
{
    for (AudioProcessor* processor : std::initializer_list<AudioProcessor*>{
             &preGraphLeft, &preGraphRight, &oversampler, &cabinetMixerLeft, &cabinetMixerRight,
             &effectsGraphMono, &effectsGraphMonoToStereo, &effectsGraphStereo})
        processor->resetMemory();
    // The subsonic stages are not in the list above and need their own reset, or a remainder of
    // the old signal would leak into the next block.
    subsonicLeft.reset();
    subsonicRight.reset();
}

float KavaroAudioProcessor::onLatencyRequested() const
{
    // The left path stands for the right one, since refreshGraphs fills both with the same slots.
    // The effects share is taken from the mono graph in stereo as well.
    return preGraphLeft.getLatency() + oversampler.getLatency() + cabinetMixerLeft.getLatency() +
           effectsGraphMono.getLatency();
}

void KavaroAudioProcessor::runCabinets(CabinetMixer& mixer, double* samples, int n) noexcept
{
    // The cabinet stage runs in single precision: the float entry converts through the mixer's own scratch.
    mixer.processMono(samples, samples, n);
}

// Returns the input itself when it is finite, which saves a copy, and otherwise a cleaned copy in
// out, because in is read-only: 0.5, NaN, 0.25 becomes 0.5, 0, 0.25. The caller must go on with
// the returned pointer. The two buffers may be the same.
const double* KavaroAudioProcessor::finiteInput(const double* in, double* out, int n) noexcept
{
    if (Pyravin::allFinite(in, n))
        return in;
    if (in != out)
        std::copy(in, in + n, out);
    Pyravin::replaceNonFiniteByZero(out, n);
    return out;
}

void KavaroAudioProcessor::runFront(Graph& graph, const double* in, double* out, int n) noexcept
{
    // A NaN or infinity of the input enters as 0; a stompbox that turns out one anyway starts again from
    // silence, so the oversampler and the amplifier behind it only ever see finite samples.
    graph.processMono(finiteInput(in, out, n), out, n);
    // Replaced samples stay 0 in this block while the finite ones are kept. The reset clears the
    // whole pre graph, since a NaN held in a feedback path would otherwise come back in the blocks
    // that follow.
    if (Pyravin::replaceNonFiniteByZero(out, n))
        graph.resetMemory();
}

void KavaroAudioProcessor::onProcessMono(const double* in, double* out, int n)
{
    // From here on the block is worked on in place in out. The subsonic stage sits behind the
    // oversampler, so it runs at the outer rate and on the amplifier's output before the cabinets.
    runFront(preGraphLeft, in, out, n);
    oversampler.processMono(out, out, n);
    subsonicLeft.process(out, n);
    runCabinets(cabinetMixerLeft, out, n);
    effectsGraphMono.processMono(out, out, n);
}

void KavaroAudioProcessor::onProcessMonoToStereo(const double* in, double* outLeft, double* outRight, int n)
{
    runFront(preGraphLeft, in, outLeft, n);
    oversampler.processMono(outLeft, outLeft, n);
    subsonicLeft.process(outLeft, n);
    runCabinets(cabinetMixerLeft, outLeft, n);
    // Up to this point there is a single channel, carried by the left stages; outRight is first
    // written here, by the effects graph.
    effectsGraphMonoToStereo.processMonoToStereo(outLeft, outLeft, outRight, n);
}

void KavaroAudioProcessor::onProcessStereo(const double* inLeft, const double* inRight, double* outLeft,
                                           double* outRight, int n)
{
    // The left output is written before the right input is read, so outLeft must not share memory
    // with inRight. Processing each channel in its own buffer is fine.
    runFront(preGraphLeft, inLeft, outLeft, n);
    runFront(preGraphRight, inRight, outRight, n);
    // One call carries both channels through the oversampler, unlike the stages around it, which
    // have a separate object for each side.
    oversampler.processStereo(outLeft, outRight, outLeft, outRight, n);
    subsonicLeft.process(outLeft, n);
    subsonicRight.process(outRight, n);
    runCabinets(cabinetMixerLeft, outLeft, n);
    runCabinets(cabinetMixerRight, outRight, n);
    effectsGraphStereo.processStereo(outLeft, outRight, outLeft, outRight, n);
}
