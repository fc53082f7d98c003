#include "pyravin_components/midi/MidiLearnHandler.h"

#include <mutex>

namespace Pyravin
{

const MidiLearnHandler::BindingSet MidiLearnHandler::emptySet;

MidiLearnHandler::MidiLearnHandler(const Array<String>& parameterNames, const String& bindingsKey)
    : parameterNames(parameterNames), bindingsKey(bindingsKey)
{
}

//======================================================================================================================
MidiLearnHandler::BindingMap& MidiLearnHandler::mapOf(bool global, int32_t messageType) noexcept
{
    const bool cc = messageType == MidiMessageType::ControlChange;
    return global ? (cc ? globalCC : globalPC) : (cc ? presetCC : presetPC);
}

const MidiLearnHandler::BindingMap& MidiLearnHandler::mapOf(bool global, int32_t messageType) const noexcept
{
    const bool cc = messageType == MidiMessageType::ControlChange;
    return global ? (cc ? globalCC : globalPC) : (cc ? presetCC : presetPC);
}

bool MidiLearnHandler::hasBinding(const BindingMap& preset, const BindingMap& global, uint8_t number)
{
    if (const BindingSet* set = preset.find(number); set != nullptr && set->size() > 0)
        return true;
    const BindingSet* set = global.find(number);
    return set != nullptr && set->size() > 0;
}

const MidiLearnHandler::BindingSet& MidiLearnHandler::getBindings(const BindingMap& preset,
                                                                  const BindingMap& global, uint8_t number)
{
    if (const BindingSet* set = preset.find(number); set != nullptr && set->size() > 0)
        return *set;
    const BindingSet* set = global.find(number);
    return set != nullptr ? *set : emptySet;
}

/** Removes every binding of the map for which shouldRemove holds; numbers left without bindings are dropped.
 */
bool MidiLearnHandler::removeWhere(BindingMap& map, const auto& shouldRemove)
{
    bool removedAny = false;
    Array<uint8_t> emptied;
    for (BindingMap::Iterator it(map); it.hasNext();)
    {
        auto& entry = it.next();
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
            if (removed != nullptr)
                *removed = (*set)[i];
            set->remove(i);
            if (set->size() == 0)
                map.removeEntry(number);
            return true;
        }
    return false;
}

void MidiLearnHandler::addToSet(BindingMap& map, const MidiBinding& binding)
{
    const auto number = static_cast<uint8_t>(binding.data);
    BindingSet* set = map.find(number);
    if (set == nullptr)
    {
        map.put(number, BindingSet());
        set = map.find(number);
    }
    set->add(binding); // refused when the set holds the target already: the old binding and its range stay
}

//======================================================================================================================
void MidiLearnHandler::startLearningLoop(MidiBinding binding, const MidiMessageReference* reference)
{
    const std::lock_guard<CriticalSection> guard(lock);
    pending = binding;
    if (pending.parameterId == MidiBinding::SpecialParameterId::TapTempo)
        pending.tap = true;
    if (reference != nullptr)
        replaced = {binding.parameterId, reference->messageType, reference->number};
    else
        replaced = {};
    learning.store(true, std::memory_order_release);
}

void MidiLearnHandler::stopLearningLoop()
{
    const std::lock_guard<CriticalSection> guard(lock);
    learning.store(false, std::memory_order_release);
}

const MidiBinding* MidiLearnHandler::saveCurrentLearning(const MidiLearnMessage& message, bool stop)
{
    using Special = MidiBinding::SpecialParameterId;

    bool globalChanged = false;
    MidiBinding learned = MidiBinding::none();
    {
        const std::lock_guard<CriticalSection> guard(lock);
        if (!learning.load(std::memory_order_relaxed))
            return nullptr;

        pending.messageType = message.messageType;
        pending.data = message.number;
        const bool global = pending.type == MidiBinding::Type::Global;
        const int32_t target = pending.parameterId;
        const bool special = Special::isSpecial(target);
        const bool singleMessageAction = special && target != Special::PresetUserSelected;

        // A message that drives a special action carries no other global binding. Also when the action is
        // learned for the preset, the dropped global bindings are saved, so the file and the tables never
        // disagree.
        if (special)
            globalChanged = mapOf(true, message.messageType).removeEntry(message.number) || globalChanged;
        if (global && !special)
            globalChanged = removeGlobalSpecialBindingsLocked({message.messageType, message.number}) || true;

        BindingMap& scopeCC = mapOf(global, MidiMessageType::ControlChange);
        BindingMap& scopePC = mapOf(global, MidiMessageType::ProgramChange);
        const auto isTarget = [target](const MidiBinding& b) { return b.parameterId == target; };
        if (singleMessageAction)
        {
            removeWhere(scopeCC, isTarget);
            removeWhere(scopePC, isTarget);
        }
        else if (replaced.parameterId != -1)
        {
            const auto replacedId = replaced.parameterId;
            const auto replacedNumber = replaced.data;
            removeWhere(mapOf(global, replaced.messageType),
                        [replacedId, replacedNumber](const MidiBinding& b)
                        { return b.parameterId == replacedId && b.data == replacedNumber; });
        }
        else if (target == Special::PresetUserSelected)
        {
            const Variant selected = pending.extraValue;
            const auto selectsSamePreset = [&selected](const MidiBinding& b)
            { return b.parameterId == Special::PresetUserSelected && b.extraValue == selected; };
            removeWhere(scopeCC, selectsSamePreset);
            removeWhere(scopePC, selectsSamePreset);
        }

        addToSet(mapOf(global, message.messageType), pending);
        globalChanged = globalChanged || global;
        if (stop)
            learning.store(false, std::memory_order_release);
        learned = pending;
        completed = pending;
    }

    if (globalChanged)
    {
        globalSavePending.store(true, std::memory_order_release);
        onGlobalBindingsSaveRequested();
    }
    notifyListeners(learned, MidiBindingChangeType::Learned);
    return &completed;
}

void MidiLearnHandler::savePendingGlobalBindings()
{
    if (globalSavePending.exchange(false, std::memory_order_acq_rel))
        persistGlobalBindings();
}

//======================================================================================================================
MidiBinding MidiLearnHandler::getBinding(int32_t type, int32_t messageType, int32_t parameterId,
                                         uint8_t number) const
{
    if ((type != 0 && type != 1) || (messageType != 0 && messageType != 1))
        return MidiBinding::none();
    const std::lock_guard<CriticalSection> guard(lock);
    if (const BindingSet* set = mapOf(type == 1, messageType).find(number))
        for (const MidiBinding& binding : *set)
            if (binding.parameterId == parameterId)
                return binding;
    return MidiBinding::none();
}

void MidiLearnHandler::setRangeEnd(bool global, bool isMax, int32_t parameterId, float value)
{
    MidiBinding changed = MidiBinding::none();
    {
        const std::lock_guard<CriticalSection> guard(lock);
        for (const int32_t messageType : {MidiMessageType::ControlChange, MidiMessageType::ProgramChange})
            for (BindingMap::Iterator it(mapOf(global, messageType));
                 it.hasNext() && changed.parameterId == -1;)
                for (MidiBinding& binding : it.next().value)
                    if (binding.parameterId == parameterId)
                    {
                        (isMax ? binding.max : binding.min) = value;
                        changed = binding;
                        break;
                    }
        if (changed.parameterId == -1)
            return;
    }
    notifyListeners(changed, isMax ? MidiBindingChangeType::MaxChanged : MidiBindingChangeType::MinChanged);
    if (global)
        persistGlobalBindings();
}

MidiBinding MidiLearnHandler::removePresetBinding(int32_t parameterId, const MidiMessageReference& reference)
{
    MidiBinding removed = MidiBinding::none();
    {
        const std::lock_guard<CriticalSection> guard(lock);
        if (!removeFromSet(mapOf(false, reference.messageType), reference.number, parameterId, &removed))
            return removed;
    }
    notifyListeners(removed, MidiBindingChangeType::Removed);
    return removed;
}

MidiBinding MidiLearnHandler::removeBinding(int32_t parameterId, const MidiMessageReference& reference,
                                            bool preset)
{
    MidiBinding removed = MidiBinding::none();
    {
        const std::lock_guard<CriticalSection> guard(lock);
        if (!removeFromSet(mapOf(!preset, reference.messageType), reference.number, parameterId, &removed))
            return removed;
    }
    if (!preset)
        persistGlobalBindings();
    return removed;
}

MidiBinding MidiLearnHandler::removeGlobalBinding(int32_t parameterId, const MidiMessageReference& reference)
{
    const MidiBinding removed = removeBinding(parameterId, reference, false);
    if (removed.parameterId != -1)
        notifyListeners(removed, MidiBindingChangeType::Removed);
    return removed;
}

bool MidiLearnHandler::removeGlobalSpecialBindingsLocked(const MidiMessageReference& reference)
{
    const int32_t number = reference.number;
    return removeWhere(mapOf(true, reference.messageType),
                       [number](const MidiBinding& b) { return b.isSpecial() && b.data == number; });
}

void MidiLearnHandler::removeSpecialParameterBindingsByMessageReference(const MidiMessageReference& reference)
{
    {
        const std::lock_guard<CriticalSection> guard(lock);
        removeGlobalSpecialBindingsLocked(reference);
    }
    persistGlobalBindings();
}

void MidiLearnHandler::clearPresetBindings()
{
    const std::lock_guard<CriticalSection> guard(lock);
    presetCC.clear();
    presetPC.clear();
}

//======================================================================================================================
String MidiLearnHandler::getTargetName(int32_t parameterId) const
{
    if (parameterId >= 0 && parameterId < parameterNames.size())
        return parameterNames[parameterId];
    return MidiBinding::SpecialParameterId::getName(parameterId);
}

int32_t MidiLearnHandler::getTargetId(const String& name) const
{
    for (int i = 0; i < parameterNames.size(); ++i)
        if (parameterNames[i].equals(name))
            return i;
    return MidiBinding::SpecialParameterId::getIndex(name);
}

} // namespace Pyravin
