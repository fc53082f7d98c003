/*
 * Changes the bindings by copying the published tables, editing the copy and publishing it, so a
 * reader sees either the old state or the new one, whole. Learning hangs on one atomic word:
 * startLearningLoop arms it, claimLearning takes it on the audio thread, and completeLearning
 * checks the claim before saveCurrentLearning builds the binding. The fields pending, replaced and
 * completed are not atomic and belong to the message thread; the audio thread's learning calls
 * touch only learnState. Edits that match nothing drop their copy unpublished.
 */
#include "pyravin_components/midi/MidiLearnHandler.h"

namespace Pyravin
{

// Gives setOrEmpty something to refer to when a number has no binding, so callers can loop over
// the result without a null test.
const MidiLearnHandler::BindingSet MidiLearnHandler::emptySet;

MidiLearnHandler::MidiLearnHandler(const Array<String>& parameterNames, const String& bindingsKey)
    : parameterNames(parameterNames), bindingsKey(bindingsKey)
{
}

//======================================================================================================================
/** Removes every binding of the map for which shouldRemove holds; numbers left without bindings are dropped.
 */
bool MidiLearnHandler::removeWhere(BindingMap& map, const auto& shouldRemove)
{
    bool removedAny = false;
    // Emptied numbers are collected and dropped after the walk, because removing entries from the
    // map under its iterator could upset it.
    Array<uint8_t> emptied;
    for (BindingMap::Iterator it(map); it.hasNext();)
    {
        auto& entry = it.next();
        // Going from the last binding down, a removal does not shift the ones still to be tested.
        for (int i = entry.value.size() - 1; i >= 0; --i)
            if (shouldRemove(entry.value[i]))
            {
                entry.value.remove(i);
                removedAny = true;
            }
        if (entry.value.size() == 0)
            emptied.add(entry.key);
    }
    for (const uint8_t number : emptied)
        map.removeEntry(number);
    return removedAny;
}

bool MidiLearnHandler::removeFromSet(BindingMap& map, uint8_t number, int32_t parameterId,
                                     MidiBinding* removed)
{
    BindingSet* const set = map.find(number);
    if (set == nullptr)
        return false;
    for (int i = 0; i < set->size(); ++i)
        if ((*set)[i].parameterId == parameterId)
        {
            // The binding is copied out before remove() takes it from the set.
            if (removed != nullptr)
                *removed = (*set)[i];
            set->remove(i);
            if (set->size() == 0)
                map.removeEntry(number);
            return true;
        }
    return false;
}

bool MidiLearnHandler::addToSet(BindingMap& map, const MidiBinding& binding)
{
    const auto number = static_cast<uint8_t>(binding.data);
    BindingSet* set = map.find(number);
    if (set == nullptr)
    {
        // The set is looked up again because the binding has to go into the one the map holds, not
        // into the temporary passed to put().
        map.put(number, BindingSet());
        set = map.find(number);
    }
    // Refused when the set holds the target already: the old binding and its range stay.
    return set->add(binding);
}

void MidiLearnHandler::publish(std::unique_ptr<MidiBindingTables> next)
{
    // The look-up must be complete before publication, since the audio thread may read the new
    // tables at once and they are not changed afterwards.
    next->index();
    tables.publish(std::move(next));
}

//======================================================================================================================
void MidiLearnHandler::startLearningLoop(MidiBinding binding, const MidiMessageReference* reference)
{
    pending = binding;
    if (pending.parameterId == MidiBinding::SpecialParameterId::TapTempo)
        pending.tap = true;
    // The reference's number is kept with the target, so completion removes just the binding under
    // that message and leaves the target's other bindings alone.
    if (reference != nullptr)
        replaced = {binding.parameterId, reference->messageType, reference->number};
    else
        replaced = {};
    // Each arming gets a new generation, which lets a late message be told from a current one.
    // From 0 the first arming stores 4 | 1 = 5, the next one 8 | 1 = 9.
    const uint32_t generation = (learnState.load(std::memory_order_relaxed) & ~stateMask) + generationStep;
    learnState.store(generation | armed, std::memory_order_release);
}

void MidiLearnHandler::stopLearningLoop()
{
    // The generation stays as it is, so a claim made before the stop still matches it; the idle
    // test in saveCurrentLearning is what turns that message away.
    const uint32_t generation = learnState.load(std::memory_order_relaxed) & ~stateMask;
    learnState.store(generation | idle, std::memory_order_release);
}

uint32_t MidiLearnHandler::claimLearning(bool stop) noexcept
{
    uint32_t state = learnState.load(std::memory_order_acquire);
    if ((state & stateMask) != armed)
        return 0;
    // With stop, only one claim can win: 5 becomes 6, and the caller gets the old value 5 as its
    // token. Without stop the word stays armed and further messages get the same token. A token is
    // never 0, because its armed bit is set.
    if (stop && !learnState.compare_exchange_strong(state, (state & ~stateMask) | claimed,
                                                    std::memory_order_acq_rel, std::memory_order_acquire))
        return 0;
    return state;
}

void MidiLearnHandler::returnLearning(uint32_t token) noexcept
{
    // Only a claim of the same generation is undone: for token 5, 6 goes back to 5. After a stop
    // (4) or a new arming (9) the exchange fails and the newer state stands.
    uint32_t expected = (token & ~stateMask) | claimed;
    learnState.compare_exchange_strong(expected, token, std::memory_order_acq_rel, std::memory_order_relaxed);
}

const MidiBinding* MidiLearnHandler::completeLearning(const MidiLearnMessage& message, bool stop,
                                                      uint32_t token)
{
    const uint32_t state = learnState.load(std::memory_order_acquire);
    if ((state & ~stateMask) != (token & ~stateMask))
        return nullptr; // stopped and armed again since the claim: the message belonged to the old arming
    return saveCurrentLearning(message, stop);
}

const MidiBinding* MidiLearnHandler::saveCurrentLearning(const MidiLearnMessage& message, bool stop)
{
    using Special = MidiBinding::SpecialParameterId;

    // Both armed and claimed pass here, as a message claimed with stop arrives in the claimed
    // state.
    const uint32_t state = learnState.load(std::memory_order_acquire);
    if ((state & stateMask) == idle)
        return nullptr;

    pending.messageType = message.messageType;
    pending.data = message.number;
    const bool global = pending.type == MidiBinding::Type::Global;
    const int32_t target = pending.parameterId;
    const bool special = Special::isSpecial(target);
    // "Preset - User selected" is left out because it may have one message for each preset it
    // selects.
    const bool singleMessageAction = special && target != Special::PresetUserSelected;

    auto next = copyTables();
    bool globalChanged = global;
    // A message that drives a special action carries no other global binding. Also when the action is learned
    // for the preset, the dropped global bindings are saved, so the file and the tables never disagree.
    if (special)
        globalChanged = next->mapOf(true, message.messageType).removeEntry(message.number) || globalChanged;
    // The reverse of the rule above: a parameter learned globally pushes special actions off the
    // message but leaves other parameters bound to it.
    if (global && !special)
        removeGlobalSpecialBindings(*next, {message.messageType, message.number});

    BindingMap& scopeCC = next->mapOf(global, MidiMessageType::ControlChange);
    BindingMap& scopePC = next->mapOf(global, MidiMessageType::ProgramChange);
    const auto isTarget = [target](const MidiBinding& b) { return b.parameterId == target; };
    if (singleMessageAction)
    {
        // Both maps are searched, so an action learned on a CC also loses an earlier PC in the
        // same scope.
        removeWhere(scopeCC, isTarget);
        removeWhere(scopePC, isTarget);
    }
    else if (replaced.parameterId != -1)
    {
        const auto replacedId = replaced.parameterId;
        const auto replacedNumber = replaced.data;
        removeWhere(next->mapOf(global, replaced.messageType),
                    [replacedId, replacedNumber](const MidiBinding& b)
                    { return b.parameterId == replacedId && b.data == replacedNumber; });
    }
    else if (target == Special::PresetUserSelected)
    {
        // The extra value tells these bindings apart: learning the same preset again moves its
        // message, while bindings that select other presets stay.
        const Variant selected = pending.extraValue;
        const auto selectsSamePreset = [&selected](const MidiBinding& b)
        { return b.parameterId == Special::PresetUserSelected && b.extraValue == selected; };
        removeWhere(scopeCC, selectsSamePreset);
        removeWhere(scopePC, selectsSamePreset);
    }

    // Adding comes after the removals, since addToSet would refuse a target still present under
    // this number and the newly learned range would be lost.
    addToSet(next->mapOf(global, message.messageType), pending);
    publish(std::move(next));
    // The returned pointer leads to this member, so its content lasts until the next completion.
    // With stop unset, pending stays ready for another message.
    completed = pending;
    // Learning ends only now that the published tables hold the binding.
    if (stop)
        learnState.store((state & ~stateMask) | idle, std::memory_order_release);

    if (globalChanged)
        saveGlobalBindings();
    notifyListeners(completed, MidiBindingChangeType::Learned);
    return &completed;
}

//======================================================================================================================
MidiBinding MidiLearnHandler::getBinding(int32_t type, int32_t messageType, int32_t parameterId,
                                         uint8_t number) const
{
    // Checked here because mapOf would treat any message type other than CC as PC.
    if ((type != 0 && type != 1) || (messageType != 0 && messageType != 1))
        return MidiBinding::none();
    if (const BindingSet* set = getTables().mapOf(type == 1, messageType).find(number))
        for (const MidiBinding& binding : *set)
            if (binding.parameterId == parameterId)
                return binding;
    return MidiBinding::none();
}

Array<MidiBinding> MidiLearnHandler::getBindingList(bool global) const
{
    Array<MidiBinding> list;
    for (const int32_t messageType : {MidiMessageType::ControlChange, MidiMessageType::ProgramChange})
        for (BindingMap::Iterator it(getTables().mapOf(global, messageType)); it.hasNext();)
            for (const MidiBinding& binding : it.next().value)
                list.add(binding);
    return list;
}

void MidiLearnHandler::setRangeEnd(bool global, bool isMax, int32_t parameterId, float value,
                                   const MidiMessageReference* message)
{
    auto next = copyTables();
    // A target of -1 means nothing found yet; once a match is copied in, it ends the walk through
    // both maps.
    MidiBinding changed = MidiBinding::none();
    for (const int32_t messageType : {MidiMessageType::ControlChange, MidiMessageType::ProgramChange})
    {
        // A message of any type other than CC is looked for among the program changes, as removals do.
        const bool wanted =
            message == nullptr || (messageType == MidiMessageType::ControlChange) ==
                                      (message->messageType == MidiMessageType::ControlChange);
        if (!wanted)
            continue;
        for (BindingMap::Iterator it(next->mapOf(global, messageType));
             it.hasNext() && changed.parameterId == -1;)
        {
            auto& entry = it.next();
            if (message != nullptr && entry.key != message->number)
                continue;
            // Taken by reference so that the new value lands in the copied tables; changed then
            // carries it to the listeners.
            for (MidiBinding& binding : entry.value)
                if (binding.parameterId == parameterId)
                {
                    (isMax ? binding.max : binding.min) = value;
                    changed = binding;
                    break;
                }
        }
    }
    // Without a match the copy is dropped, and pointers into the published tables stay valid.
    if (changed.parameterId == -1)
        return;
    publish(std::move(next));
    notifyListeners(changed, isMax ? MidiBindingChangeType::MaxChanged : MidiBindingChangeType::MinChanged);
    if (global)
        saveGlobalBindings();
}

MidiBinding MidiLearnHandler::removePresetBinding(int32_t parameterId, const MidiMessageReference& reference)
{
    MidiBinding removed = MidiBinding::none();
    auto next = copyTables();
    // On a miss, removed is still none(), which callers recognise by its target of -1.
    if (!removeFromSet(next->mapOf(false, reference.messageType), reference.number, parameterId, &removed))
        return removed;
    publish(std::move(next));
    notifyListeners(removed, MidiBindingChangeType::Removed);
    return removed;
}

MidiBinding MidiLearnHandler::removeBinding(int32_t parameterId, const MidiMessageReference& reference,
                                            bool preset)
{
    MidiBinding removed = MidiBinding::none();
    auto next = copyTables();
    if (!removeFromSet(next->mapOf(!preset, reference.messageType), reference.number, parameterId, &removed))
        return removed;
    publish(std::move(next));
    // Only global bindings live in the global file; the preset's are stored with its program.
    if (!preset)
        saveGlobalBindings();
    return removed;
}

MidiBinding MidiLearnHandler::removeGlobalBinding(int32_t parameterId, const MidiMessageReference& reference)
{
    const MidiBinding removed = removeBinding(parameterId, reference, false);
    // The removal is published and its save attempted before listeners hear of it; a miss tells
    // them nothing.
    if (removed.parameterId != -1)
        notifyListeners(removed, MidiBindingChangeType::Removed);
    return removed;
}

bool MidiLearnHandler::removeGlobalSpecialBindings(MidiBindingTables& next,
                                                   const MidiMessageReference& reference)
{
    const int32_t number = reference.number;
    // removeWhere walks the whole map, so the number has to be part of the test.
    return removeWhere(next.mapOf(true, reference.messageType),
                       [number](const MidiBinding& b) { return b.isSpecial() && b.data == number; });
}

void MidiLearnHandler::removeSpecialParameterBindingsByMessageReference(const MidiMessageReference& reference)
{
    auto next = copyTables();
    // The tables are replaced only when something was removed, while the save below runs either
    // way.
    if (removeGlobalSpecialBindings(*next, reference))
        publish(std::move(next));
    saveGlobalBindings();
}

void MidiLearnHandler::clearPresetBindings()
{
    // Global bindings are untouched, so a number that had both kinds falls back to its global set
    // once this is published. Listeners are not told.
    auto next = copyTables();
    next->mapOf(false, MidiMessageType::ControlChange).clear();
    next->mapOf(false, MidiMessageType::ProgramChange).clear();
    publish(std::move(next));
}

//======================================================================================================================
String MidiLearnHandler::getTargetName(int32_t parameterId) const
{
    // Parameter indexes are tried first; special ids start at 0x10000, far above the index range
    // of a list of ordinary length.
    if (parameterId >= 0 && parameterId < parameterNames.size())
        return parameterNames[parameterId];
    return MidiBinding::SpecialParameterId::getName(parameterId);
}

int32_t MidiLearnHandler::getTargetId(const String& name) const
{
    // The first match wins, so of two parameters with the same name the lower index is returned,
    // and a parameter named like a special action hides that action.
    for (int i = 0; i < parameterNames.size(); ++i)
        if (parameterNames[i].equals(name))
            return i;
    return MidiBinding::SpecialParameterId::getIndex(name);
}

} // namespace Pyravin
