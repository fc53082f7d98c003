#include "engine/application/KavaroAudioApplication.h"

#include "engine/application/PlayerFiles.h"
#include "engine/banks/BankStore.h"
#include "pyravin_components/compatibility/KavaroBackwardCompatibilityHandler.h"
#include "pyravin_core/logging/ConsoleLogger.h"

#include <algorithm>
#include <cmath>

using Pyravin::MidiBinding;
using Pyravin::Result;
using Pyravin::String;
using Pyravin::Variant;
using Layout = KavaroProgramLayout;

const char* KavaroApplicationMessage::getCategory() noexcept
{
    static const char* const category = "KavaroAudioApplication";
    return category;
}

KavaroAudioApplication::KavaroAudioApplication(bool standaloneProgram, const ServiceLayerFactory& services,
                                               KavaroCabinetManager& cabinetManager)
    : Pyravin::AudioApplication(PluginProperties::getInstance(), PlayerFiles::storeOf<PlayerFiles::banks>()),
      chainProcessor(cabinetManager, 44100.0f), serviceLayer(services ? services(*this) : nullptr),
      standalone(standaloneProgram)
{
    for (int model = 0; model < Kavaro::Model::numModels; ++model)
        if (const auto* descriptor = Kavaro::Model::getDescriptor(static_cast<Kavaro::Model::Value>(model)))
            modelNames[static_cast<size_t>(model)] = descriptor->name.toStdString();

    registerProgramBackwardCompatibilityHandler(std::make_unique<Pyravin::KavaroBackwardCompatibilityHandler>(
        PluginProperties::getInstance().getVersion()));
    if (standalone)
        setPlayHead(&StandaloneBasicAudioPlayHead::getInstance());

    for (NoiseGate* gate : {&noiseGate, &noiseGateRight})
    {
        gate->setParameterRange(1, Pyravin::Range<float>{-90.0f, 0.0f});
        gate->setParameterValue(1, 0.0f);
        gate->setParameterRange(2, Pyravin::Range<float>{0.01f, 50.0f});
        gate->setParameterValueInRange(2, 5.0f);
        gate->setParameterRange(3, Pyravin::Range<float>{1.0f, 200.0f});
        gate->setParameterValueInRange(3, 10.0f);
        gate->setCurrentParametersAsDefaultValue();
    }

    for (int host = Layout::Index::stompsStatus; host <= Layout::Index::effectsStatus; ++host)
        parameterBinder.addBinding(host, host - Layout::Index::stompsStatus);
    for (int host = Layout::Index::firstCabinet1; host <= Layout::Index::cabsBalance; ++host)
        parameterBinder.addBinding(host, host - 169);

    const Pyravin::Program prototype = Layout::buildPrototype();
    registerParameters(prototype);
    registerProgramBanks(PluginProperties::getInstance().getProgramBanksFolder(), ".bank", "Default",
                         prototype, true);
    for (const String& issue : getBankLoadingIssues())
        notices.addLeftOutFile(issue);
    registerMidiLearnHandler(std::make_unique<Pyravin::MidiLearnHandler>(
        prototype, PluginProperties::getInstance().getGlobalMidiBindingsFile(),
        PlayerFiles::storeOf<PlayerFiles::globalMidiBindings>(), Metadata::MidiBindings));
    if (const String& issue = getMidiLearnHandler()->getGlobalFileIssue(); !issue.isNullOrEmpty())
        notices.addLeftOutFile(issue);
    registerSessionMetadata(Metadata::Session::InputLevel, Variant(0.5));
    registerSessionMetadata(Metadata::Session::TunerSensitivity, Variant(0.5));
    registerSessionMetadata(Metadata::Session::TunerMiniVisibility, Variant(false));
    registerSessionMetadata(Metadata::Session::GUIScalingFactor, Variant(0.75));
    registerSessionMetadata(Metadata::Session::RoutingLocked, Variant());
    registerSessionMetadata(Metadata::Session::ActiveView, Variant(Metadata::Session::Value::ActiveViewAmp));
    updateProgramBanksToLatestVersion();

    controller.setAudioApplication(this);
    attachListener(&controller);
    controller.setAudioProcessor(&chainProcessor);
    reloadCurrentProgram();
}

KavaroAudioApplication::~KavaroAudioApplication()
{
    // The chain lets go of the module processors before the controller deletes them.
    for (int slot = 0; slot < KavaroAudioProcessor::numSlots; ++slot)
        chainProcessor.removeProcessor(slot);
}

void KavaroAudioApplication::storeCreatedBank()
{
    // A bank loaded from the folder has its file; the one made in place of none has not.
    Pyravin::ProgramBankAggregator& list = getProgramBanks();
    if (list.size() != 1 || !list.getProgramBank(0).getFile().isNull())
        return;
    BankStore store(*this, PluginProperties::getInstance().getProgramBanksFolder());
    const BankStore::Result stored = store.storeNewBank(&list.getProgramBank(0));
    if (stored.outcome == BankStore::Result::failed)
        Pyravin::ConsoleLogger::getInstance().print(
            Pyravin::WARN, String("The bank \"") + list.getProgramBank(0).getName() +
                               "\" was not written to the banks folder: " + stored.message);
}

//======================================================================================================================
// Parameters and metadata.

void KavaroAudioApplication::parameterValueChanged(int index, float value)
{
    // Whoever moved a slot parameter (a panel, MIDI inside a block, automation, undo), the slot's processors
    // answer first; the host parameter and the preset keep only a value they took.
    if (index >= Layout::Index::firstStompbox && index <= Layout::Index::lastSlotParameter)
    {
        SlotParameterChange change{index, value};
        broadcast(Message::SlotParameterChanged, Message::getCategory(), &change);
        if (!change.taken)
        {
            keepHostParameterValue(index);
            return;
        }
    }
    Pyravin::AudioApplication::parameterValueChanged(index, value);
}

void KavaroAudioApplication::onParameterValueChanged(int index, float value)
{
    if (index == Layout::Index::noiseGateThreshold)
    {
        for (NoiseGate* gate : {&noiseGate, &noiseGateRight})
        {
            gate->setParameterValue(1, value);
            gate->setParameterValue(0, value > 0.0f ? 1.0f : 0.0f);
        }
    }
    else if (index == Layout::Index::outputLevel)
        outputGain.store(std::pow(10.0f, (48.0f * value - 24.0f) * 0.05f));
    else if (parameterBinder.hasForwardBinding(index))
        chainProcessor.setParameterValue(parameterBinder.getForwardBinding(index), value);
}

Result KavaroAudioApplication::onMetadataValueChangeRequested(const String& key, const Variant& value) const
{
    const Result ok(true, "OK", 0);
    if (key.equals(Metadata::Routing))
    {
        if (!getSessionMetadataValue(Metadata::Session::RoutingLocked).isNull())
            return Result(false, "Routing locked", 0);
        if (!value.isString() || !(value.stringValue().equals(Metadata::Value::RoutingMono) ||
                                   value.stringValue().equals(Metadata::Value::RoutingMonoToStereo) ||
                                   value.stringValue().equals(Metadata::Value::RoutingStereo)))
            return Result(false, "Routing metadata value must be \"Mono\", \"Mono/Stereo\" or \"Stereo\"", 0);
        return ok;
    }
    if (key.equals(Metadata::Cab1Model) || key.equals(Metadata::Cab2Model))
    {
        if (!value.isString() && !value.isNull())
            return Result(false, key + " metadata value must be a string or null", 0);
        return chainProcessor.isMetadataValueChangeAllowed(key, value);
    }
    // A preset keeps its impulse-response path while the file cannot be read (moved away, a drive not
    // mounted): a reload takes the stored text as it is, and the cabinet plays its built-in one meanwhile.
    if ((key.equals(Metadata::Cab1IRPath) || key.equals(Metadata::Cab2IRPath)) && reloading &&
        (value.isNull() || value.isString()))
        return ok;
    if (key.equals(Metadata::Cab1IRPath) || key.equals(Metadata::Cab2IRPath) ||
        key.equals(Metadata::Cab1Type) || key.equals(Metadata::Cab2Type))
        return chainProcessor.isMetadataValueChangeAllowed(key, value);
    for (const String* flag : {&Metadata::CabsLinkDistance, &Metadata::CabsLinkHPF, &Metadata::CabsLinkLPF})
        if (key.equals(*flag) && !value.isBoolean())
            return Result(false, key + " metadata value must be a boolean value", 0);
    if (key.equals(Metadata::PresetBPM))
    {
        if (!value.isNumeric())
            return Result(false, "PresetBPM metadata value must be a numeric value", 0);
        if (value.isDouble() && !std::isfinite(value.doubleValue()))
            return Result(false, "PresetBPM metadata value must be a finite number", 0);
    }
    return ok;
}

void KavaroAudioApplication::applyRoutingText(const Variant& value)
{
    if (value.isString())
        routing.store(Layout::routingOf(value.stringValue()));
}

void KavaroAudioApplication::onMetadataValueChanged(const String& key, const Variant& value)
{
    if (key.equals(Metadata::Routing))
    {
        if (value.isString() && !value.stringValue().isEmpty())
            applyRoutingText(value);
    }
    else if (key.equals(Metadata::Cab1IRPath) || key.equals(Metadata::Cab2IRPath))
    {
        if (chainProcessor.setMetadataValue(key, value).failed())
            chainProcessor.setImpulseResponseUnavailable(key.equals(Metadata::Cab1IRPath) ? 0 : 1);
    }
    else if (key.equals(Metadata::Cab1Model) || key.equals(Metadata::Cab2Model) ||
             key.equals(Metadata::Cab1Type) || key.equals(Metadata::Cab2Type))
        chainProcessor.setMetadataValue(key, value);
    else if (const int slot = Layout::findSlotOfMetadataKey(key); slot >= 0)
    {
        // An undone or redone slot change: the modules follow the slot metadata. The controller's own
        // writes follow the modules, and a program load rebuilds every slot after its reload.
        if (getUndoRedoHandler().isApplyingAction() && !reloading)
            controller.synchronizeSlot(slot);
    }
    else if (key.equals(Metadata::PresetBPM) && standalone &&
             getPlayHead() == &StandaloneBasicAudioPlayHead::getInstance())
    {
        double bpm = value.isInteger() ? value.intValue() : value.isDouble() ? value.doubleValue() : 0.0;
        bpm = std::max(2.0, std::min(960.0, bpm));
        StandaloneBasicAudioPlayHead::getInstance().setBpm(bpm);
    }
}

void KavaroAudioApplication::onSessionMetadataValueChanged(const String& key, const Variant& value)
{
    // Both levels are normalised: a stored number is held to 0..1 before it is applied, and anything else
    // (text, a NaN or an infinity) applies the default 0.5.
    const bool numeric = value.isNumeric() && (value.isInteger() || std::isfinite(value.doubleValue()));
    const double stored = !numeric            ? 0.5
                          : value.isInteger() ? static_cast<double>(value.intValue())
                                              : value.doubleValue();
    const float v = static_cast<float>(std::clamp(stored, 0.0, 1.0));
    if (key.equals(Metadata::Session::InputLevel))
        inputGain.store(2.0f * std::pow(10.0f, (24.0f * v - 12.0f) * 0.05f));
    else if (key.equals(Metadata::Session::TunerSensitivity))
        tuner.setParameterValue(2, v);
    else if (key.equals(Metadata::Session::RoutingLocked) && value.isString())
        applyRoutingText(value);
}

void KavaroAudioApplication::reloadCurrentProgram()
{
    // The modules take their programs from the preset and write their host blocks back in the form they play
    // (a two-position switch stored at 0.5 plays, and reads back, as 1): that is no change of the user's, so
    // a preset that was unmodified before its load stays so.
    const bool wasModified = hasCurrentProgram() && getCurrentProgram().isModified();
    // A stored impulse response that cannot be played hands its cabinet to the built-in one before the
    // cabinet types are applied, so that the stage never plays unfiltered between the two.
    if (hasCurrentProgram())
        for (const String* key : {&Metadata::Cab1IRPath, &Metadata::Cab2IRPath})
        {
            const Variant& path = getCurrentProgram().getMetadataValue(*key);
            if (path.isString() && !path.stringValue().isEmpty() &&
                chainProcessor.isMetadataValueChangeAllowed(*key, path).failed())
                chainProcessor.setImpulseResponseUnavailable(key == &Metadata::Cab1IRPath ? 0 : 1);
        }
    reloading = true;
    Pyravin::AudioApplication::reloadCurrentProgram();
    reloading = false;
    broadcast(Message::ProgramReloaded, Message::getCategory());
    if (!wasModified && hasCurrentProgram())
        getCurrentProgram().clearModified();
}

void KavaroAudioApplication::loadProgramSettings(const Pyravin::Program& program)
{
    getCurrentProgram().copySettingsFrom(program);
    reloadCurrentProgram();
}

void KavaroAudioApplication::onCurrentStateRequested()
{
    broadcast(Message::CurrentStateRequested, Message::getCategory());
}

//======================================================================================================================
// Audio setup.

void KavaroAudioApplication::onSampleRateChange(float newSampleRate)
{
    sampleRate.store(newSampleRate, std::memory_order_relaxed);
    tuner.setSampleRate(newSampleRate);
    noiseGate.setSampleRate(newSampleRate);
    noiseGateRight.setSampleRate(newSampleRate);
    chainProcessor.setSampleRate(newSampleRate);
    for (Meter* meter : {&inputMeterLeft, &inputMeterRight, &outputMeterLeft, &outputMeterRight})
        meter->setSampleRate(newSampleRate);
    float rate = newSampleRate;
    broadcast(Message::SampleRateChanged, Message::getCategory(), &rate);
}

void KavaroAudioApplication::onBlockSizeChange(int blockSize)
{
    tuner.setBlockSize(blockSize);
    noiseGate.setBlockSize(blockSize);
    noiseGateRight.setBlockSize(blockSize);
    chainProcessor.setBlockSize(blockSize);
    int size = blockSize;
    broadcast(Message::BlockSizeChanged, Message::getCategory(), &size);
}

void KavaroAudioApplication::onMemoryReset()
{
    inputPeak.store(0.0f);
    tuner.resetMemory();
    noiseGate.resetMemory();
    noiseGateRight.resetMemory();
    int index = 0;
    for (Meter* meter : {&inputMeterLeft, &inputMeterRight, &outputMeterLeft, &outputMeterRight})
    {
        meter->resetMemory();
        meterLevels[index++].store(0.0f);
    }
    chainProcessor.resetMemory();
    broadcast(Message::MemoryReset, Message::getCategory());
}

void KavaroAudioApplication::onBpmChange(float bpm)
{
    HandOver record;
    record.kind = HandOver::Kind::TempoChange;
    record.bpm = bpm;
    handOver(record);
}

void KavaroAudioApplication::onTempoHandedOver(double bpm)
{
    chainProcessor.setBpm(static_cast<float>(bpm));
    broadcast(Message::TempoChanged, Message::getCategory());
}

void KavaroAudioApplication::runSpecialAction(int32_t target, const Variant& value, int64_t timeMillis)
{
    Pyravin::AudioApplication::runSpecialAction(target, value, timeMillis);
    if (target == MidiBinding::SpecialParameterId::TapTempo)
    {
        if (tapTempo.tapAsync(timeMillis))
            setMetadataValue(Metadata::PresetBPM, Variant(tapTempo.getBpm()));
    }
    else if (target == MidiBinding::SpecialParameterId::TunerShowHide)
        broadcast(Message::TunerShowHide, Message::getCategory());
}

//======================================================================================================================
// The audio block.

void KavaroAudioApplication::feedMeter(Meter& meter, int index, const float* samples, int n) noexcept
{
    meter.rectifyAndProcess(samples, n);
    meterLevels[index].store(meter.getMemory(), std::memory_order_relaxed);
}

void KavaroAudioApplication::raiseInputPeak(const float* samples, int n) noexcept
{
    float blockPeak = 0.0f;
    for (int i = 0; i < n; ++i)
        blockPeak = std::max(blockPeak, std::abs(samples[i]));
    // Raised only by a compare-and-swap against the peak held now: a clear from another thread between the
    // read and the write makes the swap fail, and the block raises the cleared peak instead of writing back
    // the one it read before.
    float held = inputPeak.load(std::memory_order_relaxed);
    while (blockPeak > held && !inputPeak.compare_exchange_weak(held, blockPeak, std::memory_order_relaxed))
    {
    }
}

bool KavaroAudioApplication::guard(float* samples, int n) noexcept
{
    // Each sample is tested: a finite block whose sum would overflow is left alone.
    bool cleaned = false;
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(samples[i]))
        {
            samples[i] = 0.0f;
            cleaned = true;
        }
    return cleaned;
}

void KavaroAudioApplication::copyAmplifierModelName(std::string& name) const
{
    // An instance that leaves the slot waits in the controller's cache and is deleted only with the
    // controller, so the instance read here stays alive; its model id never changes.
    const KavaroModule::Instance* amplifier = controller.getInstance(4);
    const int model = amplifier != nullptr ? static_cast<int>(amplifier->getModel()) : -1;
    if (model >= 0 && model < Kavaro::Model::numModels)
        name.assign(modelNames[static_cast<size_t>(model)]);
    else
        name.clear();
}

void KavaroAudioApplication::onProcessBlock(float* const* channels, int numChannels, int numSamples,
                                            const Pyravin::MidiEvent* events, int numEvents)
{
    if (serviceLayer != nullptr)
        serviceLayer->enqueueAudioProcessingReport(numSamples);

    for (int i = 0; i < numEvents; ++i)
    {
        const Pyravin::MidiEvent& event = events[i];
        if (getMidiLearnHandler() != nullptr && getMidiLearnHandler()->isLearning())
            commitMidiLearn(event, true);
        else
            onMidiMessage(event);
    }

    if (const PlayHead* head = getPlayHead())
    {
        bool hasTempo = false;
        double bpm = 0.0;
        if (head->getPosition(hasTempo, bpm))
        {
            const double newTempo = hasTempo ? bpm : 120.0;
            const PositionInfo& last = getCurrentPositionInfo();
            if (!last.present || !(last.getTempoOr120() == newTempo))
                onBpmChange(static_cast<float>(updateAndGetCurrentPositionInfo().getTempoOr120()));
        }
    }

    float* left = channels[0];
    float* right = numChannels > 1 ? channels[1] : nullptr;
    const int path = numChannels < 2 ? 0 : routing.load(std::memory_order_relaxed);
    const int n = numSamples;

    // A NaN or infinity from the driver or a file enters as silence: it never reaches a meter, the tuner, the
    // gates or the chain, whose memories would keep it.
    guard(left, n);
    if (right != nullptr)
        guard(right, n);

    raiseInputPeak(left, n);

    const float gainIn = inputGain.load(std::memory_order_relaxed);
    for (int i = 0; i < n; ++i)
        left[i] *= gainIn;
    if (path == 2)
        for (int i = 0; i < n; ++i)
            right[i] *= gainIn;
    // A finite input near the largest float may overflow with the gain: it enters as silence too.
    guard(left, n);
    if (path == 2)
        guard(right, n);

    feedMeter(inputMeterLeft, 0, left, n);
    if (path == 2)
        feedMeter(inputMeterRight, 1, right, n);
    else
    {
        inputMeterRight.setMemory(0.0f);
        meterLevels[1].store(0.0f, std::memory_order_relaxed);
    }

    if (path == 2)
    {
        tuner.processStereo(left, right, left, right, n);
        noiseGate.processMono(left, left, n);
        noiseGateRight.processMono(right, right, n);
        chainProcessor.processStereo(left, right, left, right, n);
    }
    else
    {
        tuner.processMono(left, left, n);
        noiseGate.processMono(left, left, n);
        if (path == 1)
            chainProcessor.processMonoToStereo(left, left, right, n);
        else
            chainProcessor.processMono(left, left, n);
    }

    const float gainOut = outputGain.load(std::memory_order_relaxed);
    for (int i = 0; i < n; ++i)
        left[i] *= gainOut;
    if (path != 0)
        for (int i = 0; i < n; ++i)
            right[i] *= gainOut;

    feedMeter(outputMeterLeft, 2, left, n);
    if (path != 0)
        feedMeter(outputMeterRight, 3, right, n);
    else
    {
        outputMeterRight.setMemory(outputMeterLeft.getMemory());
        meterLevels[3].store(outputMeterLeft.getMemory(), std::memory_order_relaxed);
    }

    bool cleaned = guard(left, n);
    if (path != 0)
        cleaned = guard(right, n) || cleaned;
    if (cleaned)
    {
        guardTrips.fetch_add(1, std::memory_order_relaxed);
        resetMemory();
    }

    if (path == 0 && numChannels == 2)
        std::copy(left, left + n, right);
}
