/*
 * Turns user, window and application messages into changes of the slot table and carries the
 * result on to the chain, the program's metadata and the host parameters. There are two
 * directions: rebuildSlot reads a slot's stored program and builds or updates its instance, while
 * writeSlotMetadata stores what the instance holds. Swaps share one order: the new instance is
 * created and settled, the old one leaves the chain for the cache, and the new one enters the
 * table and then the chain. Panel values usually take a detour through the host parameter and come
 * back as an application message, which ends in setSlotParameter.
 */
#include "engine/slots/KavaroController.h"

#include "engine/application/KavaroApplicationMessage.h"
#include "engine/application/KavaroProgramLayout.h"
#include "engine/chain/KavaroAudioProcessor.h"
#include "engine/slots/ModelFactory.h"
#include "pyravin_audio/application/AudioApplication.h"
#include "pyravin_components/midi/MidiLearnRequest.h"
#include "pyravin_core/variant/NamedVariantSet.h"

using Kavaro::Model;
using Pyravin::String;
using Pyravin::Variant;
using Layout = KavaroProgramLayout;

namespace
{
/** Holds the application's processing suspended for a rearrangement of the chain. */
class ScopedSuspension
{
public:
    // A null application makes both the constructor and the destructor do nothing, so the chain
    // can also be rearranged before an application has been set.
    explicit ScopedSuspension(Pyravin::AudioApplication* application) : application(application)
    {
        if (application != nullptr)
            application->suspendProcessing(true);
    }
    // Processing resumes when the enclosing block ends, so the braces around each use decide how
    // long the sound is interrupted. Keep slow work such as settling or metadata writes outside
    // them.
    ~ScopedSuspension()
    {
        if (application != nullptr)
            application->suspendProcessing(false);
    }

private:
    Pyravin::AudioApplication* application;
};
} // namespace

KavaroController::KavaroController()
{
    // Model values are taken to run without gaps from 0 to numModels - 1. Each is registered,
    // including those without a builder, so that a stored name can still be recognised as a known
    // but unavailable model.
    for (int model = 0; model < Model::numModels; ++model)
        registerModule(static_cast<Model::Value>(model));
}

KavaroController::~KavaroController()
{
    // A window that outlives the application must not send its closing message to a destroyed controller.
    if (window != nullptr)
        window->getWindowBroadcaster().detachListener(this);
    // The cache owns its instances through unique_ptr, but the slot table holds plain pointers
    // that have to be deleted by hand. An instance is in one of the two, not in both, so nothing
    // is deleted twice; deleting the null of an empty slot does nothing.
    instanceCache.clear();
    for (auto& slot : instances)
        delete slot.exchange(nullptr);
}

void KavaroController::registerModule(Model::Value model)
{
    // The descriptor is used without a null test, so each model value below numModels needs one.
    // rebuildSlot relies on this too when it looks up the descriptor of a registered module.
    const Model::Descriptor* descriptor = Model::getDescriptor(model);
    modules.emplace_back(model, Kavaro::ModelFactory::getModuleType(model), descriptor->name,
                         Kavaro::ModelFactory::getBuilder(model));
}

void KavaroController::setAudioProcessor(KavaroAudioProcessor* processor)
{
    audioProcessor = processor;
}

bool KavaroController::isModuleRegistered(Model::Value model) const
{
    return getModule(model) != nullptr;
}

bool KavaroController::isModuleAvailable(Model::Value model) const
{
    const KavaroModule* module = getModule(model);
    return module != nullptr && module->isAvailable();
}

const KavaroModule* KavaroController::getModule(Model::Value model) const
{
    for (const KavaroModule& module : modules)
        if (module.model == model)
            return &module;
    return nullptr;
}

// Looks up by the display name, which is also what rebuildSlot reads from the "Model" entry of a
// stored slot. Changing a model's display name therefore changes which stored programs find it.
const KavaroModule* KavaroController::getModuleByName(const String& name) const
{
    for (const KavaroModule& module : modules)
        if (module.name.equals(name))
            return &module;
    return nullptr;
}

// Prefers a cached instance of the model to building a new one. The caller owns the result until
// placeInstance puts it into the table; null means the model is not registered or has no builder.
// No program is installed here, which rebuildSlot does itself afterwards.
KavaroModule::Instance* KavaroController::createModule(Model::Value model)
{
    for (auto it = instanceCache.begin(); it != instanceCache.end(); ++it)
        if ((*it)->getModel() == model)
        {
            // The pointer is released before the erase, as erasing a unique_ptr that still owned
            // the instance would delete it. The erase also invalidates the iterator, which is why
            // the loop is left by the return below.
            KavaroModule::Instance* instance = it->release();
            instanceCache.erase(it);
            instance->getProcessor(0).resetMemory();
            instance->getProcessor(1).resetMemory();
            adoptEditor(*instance);
            return instance;
        }
    const KavaroModule* module = getModule(model);
    KavaroModule::Instance* instance = module != nullptr ? module->createInstance() : nullptr;
    if (instance != nullptr)
        adoptEditor(*instance);
    return instance;
}

// Runs for new and reused instances alike. The main window may still be null at this point;
// setModuleMasterEditor hands it over later to the editors that exist by then.
void KavaroController::adoptEditor(KavaroModule::Instance& instance)
{
    KavaroModuleEditorHandle* editor = instance.getEditor();
    if (editor == nullptr)
        return;
    editor->setMasterEditor(moduleMasterEditor);
    editor->reportTo(this);
}

void KavaroController::setModuleMasterEditor(Pyravin::juce_ext::AudioApplicationEditor* editor)
{
    moduleMasterEditor = editor;
    for (int slot = 0; slot < numSlots; ++slot)
        if (KavaroModule::Instance* instance = getInstance(slot);
            instance != nullptr && instance->getEditor())
            instance->getEditor()->setMasterEditor(editor);
    // Cached editors are included because their instances can return to a slot, and because on
    // closing none of them may keep a pointer to the window.
    for (const auto& instance : instanceCache)
        if (instance->getEditor() != nullptr)
            instance->getEditor()->setMasterEditor(editor);
}

// Ownership passes from the slot to the cache; an empty slot adds nothing. As the instance is kept
// and not deleted, a thread that loaded its pointer just before the exchange still holds a live
// object. An instance leaves the cache only when createModule reuses it or the controller is
// destroyed.
void KavaroController::moveInstanceToCache(int slot)
{
    if (KavaroModule::Instance* instance = instances[slot].exchange(nullptr, std::memory_order_acq_rel))
        instanceCache.emplace_back(instance);
}

// Takes ownership of the instance. The slot has to be empty by now, because the store overwrites
// the pointer without caching or deleting what was there; both callers run emptySlot first.
void KavaroController::placeInstance(int slot, KavaroModule::Instance* instance)
{
    instances[slot].store(instance, std::memory_order_release);
    if (audioProcessor != nullptr)
    {
        ScopedSuspension suspension(application);
        audioProcessor->setProcessor(slot, instance);
    }
    // Runs after the suspension has ended, since it only copies values the processors already hold
    // into the host parameters and the preset.
    synchronizeAutomatableParameters(slot, *instance);
}

void KavaroController::emptySlot(int slot)
{
    // The chain lets go of the processors before they move to the cache.
    if (audioProcessor != nullptr)
    {
        ScopedSuspension suspension(application);
        audioProcessor->removeProcessor(slot);
    }
    moveInstanceToCache(slot);
}

// Puts a model into a slot as a user's change. The refusals come before any write, so a model that
// is unknown, unavailable or disabled leaves the slot and its metadata untouched. The slot indexes
// the tables directly and has to lie between 0 and numSlots - 1.
KavaroModule::Instance* KavaroController::insertModule(Model::Value model, int slot)
{
    const KavaroModule* module = getModule(model);
    const Model::Descriptor* descriptor = Model::getDescriptor(model);
    if (module == nullptr || !module->isAvailable() || descriptor == nullptr || !descriptor->enabled)
        return nullptr;
    // The undo step brings back the slot as it plays now, turned knobs included.
    writeSlotMetadata(slot, Record::no);
    // Choosing the model that is already in the slot resets it to its prototype program in place:
    // the instance, its editor and its position in the chain stay, and no suspension is needed.
    if (KavaroModule::Instance* current = getInstance(slot);
        current != nullptr && current->getModel() == model)
    {
        current->getProcessor(0).resetToPrototypeProgram();
        current->getProcessor(1).resetToPrototypeProgram();
        synchronizeAutomatableParameters(slot, *current);
    }
    else
    {
        // Created before the current instance is touched, so that a null result leaves the slot
        // playing as before.
        KavaroModule::Instance* instance = createModule(model);
        if (instance == nullptr)
            return nullptr;
        // Settled while the current one still plays: the change itself stays as short as the swap.
        if (audioProcessor != nullptr)
            audioProcessor->settleProcessor(slot, *instance);
        if (current != nullptr)
            emptySlot(slot);
        placeInstance(slot, instance);
    }
    // Cleared before the recording write below, because writeSlotMetadata skips a slot that has an
    // unavailable model's name. With the name still set, the new module would not reach the
    // preset.
    unavailableModels[slot] = String();
    writeSlotMetadata(slot, Record::yes);
    return getInstance(slot);
}

void KavaroController::removeModule(int slot)
{
    if (getInstance(slot) == nullptr)
        return;
    writeSlotMetadata(slot, Record::no);
    emptySlot(slot);
    unavailableModels[slot] = String();
    writeSlotMetadata(slot, Record::yes);
}

void KavaroController::moveModule(int from, int to)
{
    if (from == to)
        return;
    // Brings the stored programs up to the played values first, without an undo step, so that
    // undoing the move returns to the settings as they were and not to older ones.
    synchronizeState();
    // The new order is worked out in a local copy, so the suspension covers only storing the
    // pointers and moving the chain's processors. Ownership does not change, as the same instances
    // are merely redistributed.
    Pyravin::PointersArray<KavaroModule::Instance> table(numSlots);
    for (int i = 0; i < numSlots; ++i)
        table.set(i, getInstance(i));
    table.move(from, to, true);
    {
        ScopedSuspension suspension(application);
        for (int i = 0; i < numSlots; ++i)
            instances[i].store(table[i], std::memory_order_release);
        if (audioProcessor != nullptr)
            audioProcessor->moveProcessor(from, to);
    }
    // One move is one undo step, however many slots it shifted.
    if (application != nullptr)
        application->getUndoRedoHandler().beginActionGroup();
    // All slots are written, since a move also shifts the ones between the two positions. Each
    // host parameter block belongs to a slot and not to a module, so it has to take the values of
    // whichever instance now sits there.
    for (int slot = 0; slot < numSlots; ++slot)
    {
        writeSlotMetadata(slot, Record::yes);
        if (KavaroModule::Instance* instance = getInstance(slot))
            synchronizeAutomatableParameters(slot, *instance);
    }
    if (application != nullptr)
        application->getUndoRedoHandler().endActionGroup();
}

// Rebuilds the slots after a program has been loaded and refreshes the window once at the end,
// when the whole table matches the program.
void KavaroController::synchronizeModules()
{
    if (application == nullptr || !application->hasCurrentProgram())
        return;
    for (int slot = 0; slot < numSlots; ++slot)
        rebuildSlot(slot);
    if (window != nullptr)
        window->refreshAllViews();
}

void KavaroController::synchronizeSlot(int slot)
{
    rebuildSlot(slot);
}

// Brings one slot in line with the stored program in one of three ways: it empties the slot,
// updates an instance of the same model in place, or swaps in another instance. It writes no slot
// metadata, which is its source here.
void KavaroController::rebuildSlot(int slot)
{
    if (application == nullptr || !application->hasCurrentProgram() || slot < 0 || slot >= numSlots)
        return;
    const Variant& value =
        application->getCurrentProgram().getMetadataValue(Layout::Metadata::Slot::forSlot(slot));
    // Forgotten at each rebuild and set again further down if it still applies; a leftover name
    // would keep writeSlotMetadata from storing the slot.
    unavailableModels[slot] = String();
    KavaroModule::Instance* current = getInstance(slot);
    // The cabinet slot holds no module instance, so it is emptied whatever its metadata says.
    if (value.isNull() || slot == KavaroAudioProcessor::cabinetSlot)
    {
        if (current != nullptr)
            emptySlot(slot);
        return;
    }

    const KavaroModule* module = nullptr;
    String modelName;
    if (value.isObject() && value.objectValue().get("Model").isString())
    {
        modelName = value.objectValue().get("Model").stringValue();
        module = getModuleByName(modelName);
    }
    // The null test has to come first, as the later terms use the module. Slots 0 to 3 ask for a
    // stompbox, slot 4 for the amplifier and the later ones for an effect, so a model stored in a
    // slot of another kind is not built.
    const bool usable = module != nullptr && module->isAvailable() &&
                        Model::getDescriptor(module->model)->enabled &&
                        Model::getDescriptor(module->model)
                            ->fits(slot < 4    ? Model::Kind::Stompbox
                                   : slot == 4 ? Model::Kind::Amplifier
                                               : Model::Kind::Effect);
    // Only a registered model without a builder is remembered. A name that matches no module, or a
    // disabled or unfitting model, leaves the slot empty without a name.
    if (module != nullptr && !module->isAvailable())
        unavailableModels[slot] = modelName;

    if (current != nullptr && module != nullptr && current->getModel() == module->model && usable)
    {
        // The instance stays: each processor takes the stored values it allows, in the stored order, and the
        // slot's host parameters and the preset follow what they took.
        const Pyravin::Program stored = Pyravin::Program::buildFromJSON(value);
        current->getProcessor(0).setProgram(stored, true);
        current->getProcessor(1).setProgram(stored, true);
        synchronizeAutomatableParameters(slot, *current);
        return;
    }
    KavaroModule::Instance* instance = usable ? createModule(module->model) : nullptr;
    if (instance != nullptr)
    {
        // A new instance takes the stored program whole (placeInstance brings the host parameters along).
        const Pyravin::Program stored = Pyravin::Program::buildFromJSON(value);
        instance->getProcessor(0).setProgram(stored, false);
        instance->getProcessor(1).setProgram(stored, false);
        // Settled with its settings while the current one still plays.
        if (audioProcessor != nullptr)
            audioProcessor->settleProcessor(slot, *instance);
    }
    // Reached with no new instance as well: a stored model that cannot be used still removes the
    // current one, so that the slot does not go on playing the previous program's module.
    if (current != nullptr)
        emptySlot(slot);
    if (instance != nullptr)
        placeInstance(slot, instance);
}

void KavaroController::synchronizeState()
{
    // Bringing the program up to the modules is no deed of the user's: it records no undo step.
    for (int slot = 0; slot < numSlots; ++slot)
        writeSlotMetadata(slot, Record::no);
}

void KavaroController::writeSlotMetadata(int slot, Record record)
{
    // A slot whose model is not available keeps the stored module program, so that saving loses nothing.
    if (application == nullptr || !unavailableModels[slot].isNullOrEmpty())
        return;
    // Stays as constructed when the slot has no instance, which is how an empty slot is stored.
    Variant value;
    if (KavaroModule::Instance* instance = getInstance(slot))
    {
        value = Variant(Pyravin::NamedVariantSet());
        // The first processor's program is enough, because both processors are configured alike
        // and rebuildSlot installs the one stored program into both.
        instance->getProcessor(0).getProgram().toJSON(value);
    }
    const String& key = Layout::Metadata::Slot::forSlot(slot);
    if (record == Record::yes)
        application->setMetadataValue(key, value);
    else
        application->setMetadataValueInternal(key, value);
}

void KavaroController::synchronizeAutomatableParameters(int slot, KavaroModule::Instance& instance)
{
    if (application == nullptr || Layout::getSlotBlockSize(slot) == 0)
        return;
    const auto& processor = instance.getProcessor(0);
    // The smaller of the two counts applies. With a block of 16 and a model of 6 parameters, host
    // parameters start + 0 to start + 5 are written and the other 10 keep their values; with 20
    // parameters, the last 4 have no host parameter and live only in the slot's metadata.
    const int count = std::min(processor.getNumParameters(), Layout::getSlotBlockSize(slot));
    for (int i = 0; i < count; ++i)
    {
        // The processors hold the value already: the host parameter and the preset take it without asking
        // them. A MIDI change that a block applied between the read and the write is read again.
        const int index = Layout::getSlotBlockStart(slot) + i;
        const float played = processor.getParameterValue(i);
        application->setHostParameterValueAsPlayed(index, played);
        if (const float now = processor.getParameterValue(i); now != played)
            application->setHostParameterValueAsPlayed(index, now);
    }
}

String KavaroController::resolveParameterName(int index) const
{
    if (index < 0 || application == nullptr)
        return "-";
    int parameter = 0;
    // Yields the slot and, through its second argument, the position within the slot's block. A
    // negative slot means the host parameter belongs to no slot and goes by its own name.
    const int slot = Layout::findSlotOfHostParameter(index, parameter);
    if (slot < 0)
        return index < application->getNumHostParameters() ? application->getHostParameterName(index, 36)
                                                           : "-";
    KavaroModule::Instance* instance = getInstance(slot);
    // Example: with a model of 6 parameters, position 5 gets a name, while position 6 and the rest
    // of the block are "Unused", as is the whole block of an empty slot.
    if (instance == nullptr || parameter >= instance->getProcessor(0).getNumParameters())
        return "Unused";
    const auto& processor = instance->getProcessor(0);
    return processor.getName() + "/" + processor.getParameterName(parameter);
}

// An index outside the slots' blocks leaves the answer as the sender set it.
void KavaroController::onSlotParameterChanged(KavaroApplicationMessage::SlotParameterChange& change)
{
    int parameter = 0;
    if (const int slot = Layout::findSlotOfHostParameter(change.index, parameter); slot >= 0)
        change.taken = setSlotParameter(slot, parameter, change.value);
}

bool KavaroController::setSlotParameter(int slot, int parameter, float value)
{
    KavaroModule::Instance* instance = getInstance(slot);
    // An empty slot answers true, so its host parameters can still be moved although nothing plays
    // them.
    return instance == nullptr || KavaroModule::setOnBothProcessors(
                                      instance->getProcessor(0), instance->getProcessor(1), parameter, value);
}

// Needs an application, which setParameter makes sure of before calling. Example: if a slot's
// block started at 40 and held 16 parameters, parameter 3 would go through host parameter 43,
// while parameter 16 would be set directly on the processors.
void KavaroController::setParameterFromEditor(int slot, int parameter, float value)
{
    // A parameter with a host parameter changes through it, the way MIDI, automation and undo change it.
    const int hostIndex = Layout::getSlotBlockStart(slot) + parameter;
    if (parameter >= 0 && parameter < Layout::getSlotBlockSize(slot) &&
        hostIndex < application->getNumHostParameters())
        application->setHostParameterValueNotifyingHost(hostIndex, value);
    else
        setSlotParameter(slot, parameter, value);
}

// The former window has to be alive still, as its broadcaster is called to detach. A window that
// is being destroyed announces it by its closing message instead, after which the pointer here is
// null.
void KavaroController::setAudioApplicationEditor(KavaroApplicationWindow* newWindow)
{
    if (window != nullptr)
        window->getWindowBroadcaster().detachListener(this);
    window = newWindow;
    if (window == nullptr)
        return;
    window->getWindowBroadcaster().attachListener(this);
    window->refreshAllViews();
}

void KavaroController::onWindowMessage(const Pyravin::Message& message)
{
    switch (message.type)
    {
    case KavaroApplicationWindow::MessageType::BankCreation:
    case KavaroApplicationWindow::MessageType::PresetCreation:
    case KavaroApplicationWindow::MessageType::PresetSave:
    case KavaroApplicationWindow::MessageType::PresetClipboard:
        synchronizeState();
        break;
    case KavaroApplicationWindow::MessageType::WindowClosing:
        // The window is on its way out: it is not called again, not even to detach from it, and the module
        // editors stop reporting to it.
        window = nullptr;
        setModuleMasterEditor(nullptr);
        break;
    default:
        break;
    }
}

int KavaroController::findSlotOfEditor(const KavaroModuleEditorHandle* editor) const
{
    // The null test in the loop condition matters: instances may have no editor, and a null
    // argument would otherwise match the first of them.
    for (int slot = 0; slot < numSlots && editor != nullptr; ++slot)
        if (KavaroModule::Instance* instance = getInstance(slot);
            instance != nullptr && instance->getEditor() == editor)
            return slot;
    return -1;
}

int KavaroController::findHostParameterOfEditor(const KavaroModuleEditorHandle* editor, int parameter) const
{
    // Without an application the slot is -1, so callers that get an index of 0 or more can use the
    // application without testing it again.
    const int slot = application != nullptr ? findSlotOfEditor(editor) : -1;
    if (slot < 0 || parameter < 0 || parameter >= Layout::getSlotBlockSize(slot))
        return -1;
    const int hostIndex = Layout::getSlotBlockStart(slot) + parameter;
    return hostIndex < application->getNumHostParameters() ? hostIndex : -1;
}

// Does nothing without a current program, since there is no preset to mark.
void KavaroController::markPresetModified()
{
    if (application != nullptr && application->hasCurrentProgram())
        application->getCurrentProgram().markAsModified();
}

void KavaroController::beginGesture(const KavaroModuleEditorHandle* from, int parameter)
{
    if (const int hostIndex = findHostParameterOfEditor(from, parameter); hostIndex >= 0)
        application->beginHostParameterGesture(hostIndex);
}

void KavaroController::setParameter(const KavaroModuleEditorHandle* from, int parameter, float value)
{
    // Marks the preset before looking for the slot, so a panel of a cached instance marks it too,
    // and so does a value that the processors then refuse.
    markPresetModified();
    if (const int slot = application != nullptr ? findSlotOfEditor(from) : -1; slot >= 0)
        setParameterFromEditor(slot, parameter, value);
}

void KavaroController::endGesture(const KavaroModuleEditorHandle* from, int parameter)
{
    if (const int hostIndex = findHostParameterOfEditor(from, parameter); hostIndex >= 0)
        application->endHostParameterGesture(hostIndex);
}

void KavaroController::resetToDefaults(const KavaroModuleEditorHandle* from)
{
    markPresetModified();
    const int slot = application != nullptr ? findSlotOfEditor(from) : -1;
    if (slot < 0)
        return;
    // Can be dereferenced at once, because findSlotOfEditor returns a slot only if it holds an
    // instance.
    KavaroModule::Instance& instance = *getInstance(slot);
    instance.getProcessor(0).resetToPrototypeProgram();
    instance.getProcessor(1).resetToPrototypeProgram();
    synchronizeAutomatableParameters(slot, instance);
}

void KavaroController::metadataChanged(const KavaroModuleEditorHandle*, const String&)
{
    markPresetModified();
}

void KavaroController::learnMidi(const KavaroModuleEditorHandle* from, int scope,
                                 const Pyravin::MidiLearnRequest::Data& request)
{
    // The request's target is the model parameter; MIDI binds the slot's host parameter of it.
    if (const int hostIndex = findHostParameterOfEditor(from, request.parameterId); hostIndex >= 0)
        application->enableMidiLearn(scope, hostIndex, request.min, request.max, request.value, request.tap,
                                     nullptr);
}

void KavaroController::onMessage(Pyravin::MessageBroadcaster* sender, const Pyravin::Message& message)
{
    // The window's messages are told apart by their sender, before the category test, because
    // their type numbers are a set of their own and would be misread in the switch below.
    if (window != nullptr && sender == &window->getWindowBroadcaster())
    {
        onWindowMessage(message);
        return;
    }
    if (application == nullptr || message.category != KavaroApplicationMessage::getCategory())
        return;
    switch (message.type)
    {
    case KavaroApplicationMessage::ProgramReloaded:
        synchronizeModules();
        break;
    case KavaroApplicationMessage::CurrentStateRequested:
        synchronizeState();
        break;
    case KavaroApplicationMessage::TunerShowHide:
        if (window != nullptr)
            window->changeTunerVisibility();
        break;
    case KavaroApplicationMessage::SlotParameterChanged:
        // The change is answered in place: onSlotParameterChanged writes into the object the
        // message refers to. A message that carries no such change is ignored.
        if (auto* change = KavaroApplicationMessage::slotParameterChangeOf(message))
            onSlotParameterChanged(*change);
        break;
    default:
        break;
    }
}
