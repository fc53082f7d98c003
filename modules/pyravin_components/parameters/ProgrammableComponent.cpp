/*
 * Keeps two programs in step and runs each change of a value through hooks and listeners. Single
 * changes are cleaned to a number in 0..1, checked against lock and veto, stored in the current
 * program and then announced. Whole-program changes copy first and then replay the changed hooks,
 * so dependants catch up without lock or veto. Definitions are written to both programs but read
 * from the prototype, which is why registration, ranges and flags must reach both. Hooks run
 * inside the call that causes them, so their place in the order decides whether they read the old
 * or the new value.
 */
#include "pyravin_components/parameters/ProgrammableComponent.h"

#include <algorithm>
#include <cmath>

namespace Pyravin
{

namespace
{
// Tests the one bit and ignores the rest: flags 0x6 (NotSaved and Locked) count as locked, 0x2
// alone does not.
bool isLocked(uint64_t flags) noexcept
{
    return (flags & ParametricComponent::Flags::Locked) != 0;
}
} // namespace

ProgrammableComponent::ProgrammableComponent(const String& componentName, int numParams)
    : name(componentName), program("Default", numParams, componentName, String()),
      prototype("Default", numParams, componentName, String())
{
}

//======================================================================================================================

float ProgrammableComponent::heldParameterValue(int index, float value) const
{
    // NaN has to go before the clamp, whose comparisons are all false for NaN and would let it
    // through. A default that is itself NaN falls back to 0.
    if (std::isnan(value))
    {
        value = prototype.getParameterDefaultValue(index);
        if (std::isnan(value))
            value = 0.0f;
    }
    // The default taken for a NaN is clamped too. For example 1.7 gives 1, -0.2 gives 0 and
    // positive infinity gives 1.
    return std::clamp(value, 0.0f, 1.0f);
}

void ProgrammableComponent::applyParameterValue(int index, float requested)
{
    // Both callers pass a value that is already held; holding it again does not change it.
    const float value = heldParameterValue(index, requested);
    // The program still has the old value at this point, so the hook can compare getParameterValue
    // with the new one.
    onParameterValueAboutToChange(index, value);
    // The program stores only a value that differs (a NaN always does) and marks itself modified then.
    program.setParameterValue(index, value);
    // Runs even when the value was equal and nothing was stored, so a hook must tolerate repeats.
    onParameterValueChange(index, value);
}

void ProgrammableComponent::notifyParameterListeners(int index, float value)
{
    // The count is read again after every call: a listener may detach itself.
    for (int i = 0; i < listeners.size(); ++i)
        listeners[i]->onListenedParameterValueChange(this, index, value);
}

bool ProgrammableComponent::setParameterValue(int index, float requested)
{
    if (isLocked(getParameterFlags(index)))
        return false;
    // Held before the veto, so the hook judges the number that would really be stored: a request
    // of 1.7 is asked, stored and announced as 1.
    const float value = heldParameterValue(index, requested);
    if (!onParameterValueChangeRequested(index, value))
        return false;
    applyParameterValue(index, value);
    notifyParameterListeners(index, value);
    return true;
}

bool ProgrammableComponent::refreshParameterValue(int index, bool force, bool notifyListeners)
{
    // With force, this check and the veto below are both skipped, so a locked parameter can be
    // refreshed too.
    if (!force && isLocked(getParameterFlags(index)))
        return false;
    const float value = heldParameterValue(index, getParameterValue(index));
    if (!force && !onParameterValueChangeRequested(index, value))
        return false;
    applyParameterValue(index, value);
    if (notifyListeners)
        notifyParameterListeners(index, value);
    return true;
}

bool ProgrammableComponent::setParameterValueInRange(int index, float value)
{
    // The setter called here still applies lock and veto.
    return setParameterValue(index, prototype.getParameterRange(index).toNormalised(value));
}

bool ProgrammableComponent::setParameterDefaultValue(int index, float value)
{
    // The value in the current program is not touched by this method; only defaults and the
    // prototype change.
    if (!onParameterValueChangeRequested(index, value))
        return false;
    if (!program.isReadOnly())
        program.setParameterDefaultValue(index, value);
    if (!prototype.isReadOnly())
        prototype.setParameterDefaultValue(index, value);
    // The prototype's value follows even when it is read-only; only its defaults are protected.
    prototype.setParameterValue(index, value);
    onParameterDefaultValueChange(index, value);
    return true;
}

void ProgrammableComponent::setParameterFlags(int index, uint64_t flags)
{
    // The qualified call picks the plain store's setter even where Program overrides it. Both
    // programs get the bits because the lock test reads the prototype's flags, while the current
    // program carries its own copy.
    program.ParametricComponent::setParameterFlags(index, flags);
    prototype.ParametricComponent::setParameterFlags(index, flags);
}

Result ProgrammableComponent::setMetadataValue(const String& key, const Variant& value)
{
    // A key that is not registered reads as flags 0 and so does not count as locked.
    if (isLocked(getMetadataFlags(key)))
        return Result(false, "Metadata locked", 0);
    // The hook's answer is kept and handed back on success as well, so its text reaches the caller
    // either way.
    Result answer = onMetadataValueChangeRequested(key, value);
    if (answer.failed())
        return answer;
    program.setMetadataValue(key, value);
    onMetadataValueChange(key, value);
    for (int i = 0; i < listeners.size(); ++i)
        listeners[i]->onListenedMetadataValueChange(this, key, value);
    return answer;
}

void ProgrammableComponent::setMetadataFlags(const String& key, uint64_t flags)
{
    program.ParametricComponent::setMetadataFlags(key, flags);
    prototype.ParametricComponent::setMetadataFlags(key, flags);
}

//======================================================================================================================

const String& ProgrammableComponent::getParameterName(int index) const
{
    return prototype.getParameterName(index);
}

float ProgrammableComponent::getParameterDefaultValue(int index) const
{
    return prototype.getParameterDefaultValue(index);
}

float ProgrammableComponent::getParameterValue(int index) const
{
    return program.getParameterValue(index);
}

float ProgrammableComponent::getParameterValueInRange(int index) const
{
    // The value comes from one program and the range from the other; this fits because
    // setParameterRange and registerParameter write both.
    return prototype.getParameterRange(index).toReal(getParameterValue(index));
}

uint64_t ProgrammableComponent::getParameterFlags(int index) const
{
    return prototype.getParameterFlags(index);
}

const Range<float>& ProgrammableComponent::getParameterRange(int index) const
{
    return prototype.getParameterRange(index);
}

const ParametricComponent::MetadataMap& ProgrammableComponent::getMetadata() const
{
    return program.getMetadata();
}

const Variant& ProgrammableComponent::getMetadataValue(const String& key) const
{
    return program.getMetadataValue(key);
}

uint64_t ProgrammableComponent::getMetadataFlags(const String& key) const
{
    return prototype.getMetadata(key).flags;
}

//======================================================================================================================

void ProgrammableComponent::setCurrentParametersAsDefaultValue()
{
    // Goes first and leaves the current values alone; the steps below read those values to fill
    // the prototype.
    program.setCurrentParametersAsDefaultValue();

    if (prototype.getNumParameters() > 0 && !prototype.isReadOnly())
        for (int i = 0; i < prototype.getNumParameters(); ++i)
            prototype.setParameterDefaultValue(i, program.getParameterValue(i));

    for (ParametricComponent::MetadataMap::Iterator it(program.getMetadata()); it.hasNext();)
    {
        const auto& entry = it.next();
        if (!prototype.isReadOnly())
            prototype.setMetadataDefaultValue(entry.key, entry.value.value);
    }

    // Brings the prototype's values in line with its defaults, since a reset to the prototype
    // copies from it. If the prototype is read-only, its defaults were not changed above and its
    // values return to those.
    prototype.resetParametersToDefaultValue(true);
    onCurrentParametersSetAsDefaultValue();
}

void ProgrammableComponent::reloadProgram()
{
    for (int i = 0; i < program.getNumParameters(); ++i)
    {
        // A program taken over whole may carry values from outside the range: the component holds them.
        const float value = heldParameterValue(i, program.getParameterValue(i));
        // Stores only where holding altered something, so a program already within 0..1 is not
        // written to. A stored 1.3 becomes 1, and a stored NaN is unequal to any number and is
        // replaced too.
        if (!(program.getParameterValue(i) == value))
            program.setParameterValue(i, value);
        // Called for unchanged values as well, so whatever the hook feeds receives the complete
        // state.
        onParameterValueChange(i, value);
    }
    // Walks the live map, so a metadata hook must not register new keys while this runs.
    for (ParametricComponent::MetadataMap::Iterator it(program.getMetadata()); it.hasNext();)
    {
        const auto& entry = it.next();
        onMetadataValueChange(entry.key, entry.value.value);
    }
}

void ProgrammableComponent::resetToPrototypeProgram()
{
    // The non-selective form brings locked parameters back too, as neither lock nor veto is asked
    // on that path.
    setProgram(prototype, false);
}

void ProgrammableComponent::setProgram(const Program& source, bool selective)
{
    if (!selective)
    {
        program.copySettingsFrom(source);
        reloadProgram();
        return;
    }
    for (int i = 0; i < source.getNumParameters(); ++i)
    {
        const ParametricComponent::Parameter& parameter = source.getParameter(i);
        // Matched by name because the source may order its parameters differently: its index 3 can
        // be index 5 here. Names the current program lacks are skipped.
        const int index = program.indexOfParameter(parameter.name);
        // A refusal is ignored on purpose of the loop: a locked or vetoed parameter keeps its
        // value and the rest are still tried.
        if (index >= 0)
            setParameterValue(index, parameter.value.get());
    }
    for (ParametricComponent::MetadataMap::Iterator it(source.getMetadata()); it.hasNext();)
    {
        const auto& entry = it.next();
        if (program.containsMetadata(entry.key))
            (void)setMetadataValue(entry.key, entry.value.value);
    }
}

void ProgrammableComponent::setParameterRange(int index, const Range<float>& range)
{
    // Both programs take the range before the hook runs, so the hook already reads the new one.
    // The normalised value is kept, which means the real value may shift.
    program.setParameterRange(index, range);
    prototype.setParameterRange(index, range);
    onParameterRangeChange(index, range);
}

void ProgrammableComponent::registerParameter(int index, const String& parameterName, float defaultValue,
                                              const Range<float>& range)
{
    // The same index and name go to both programs, so an index found by name in one is valid in
    // the other.
    program.registerParameter(index, parameterName, defaultValue, range);
    prototype.registerParameter(index, parameterName, defaultValue, range);
}

void ProgrammableComponent::registerMetadata(const String& key, const Variant& defaultValue)
{
    program.registerMetadata(key, defaultValue);
    prototype.registerMetadata(key, defaultValue);
}

//======================================================================================================================

void ProgrammableComponent::attachParameterChangeListener(ParameterChangeListener* listener)
{
    // Refusing null lets the notification loops call each entry unchecked, and refusing a
    // duplicate means one detach and one call per change are enough.
    if (listener != nullptr && listeners.indexOfElement(listener) < 0)
        listeners.add(listener);
}

void ProgrammableComponent::detachParameterChangeListener(ParameterChangeListener* listener)
{
    // The loops call through the stored pointer, so a listener must be detached before it is
    // destroyed.
    listeners.removeAllOccurences(listener);
}

} // namespace Pyravin
