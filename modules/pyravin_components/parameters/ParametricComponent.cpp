/*
 * Builds, copies, fills and edits an ordered set of heap-allocated parameters and a map of
 * metadata entries. Construction fixes how many slots exist; registration then swaps a placeholder
 * for a real parameter, and the setters change fields of what is already there. Name forms find an
 * index by linear search and then act on that slot. Apart from registration, the index forms do
 * not check their index, so the caller must stay within the count. A reset writes the defaults
 * first and only then, if asked, sends them through the virtual setters.
 */
#include "pyravin_components/parameters/ParametricComponent.h"

namespace Pyravin
{

ParametricComponent::ParametricComponent(int numParams, float defaultValue)
{
    // One descriptor can serve all slots because Parameter copies it and points the copy's owner
    // at itself.
    const Descriptor placeholder = makeDescriptor(Range<float>{});
    for (int i = 0; i < numParams; ++i)
        parameters.add(new Parameter(String("Parameter ") + i, defaultValue, placeholder));
}

ParametricComponent::ParametricComponent(const ParametricComponent& other) : metadata(other.metadata)
{
    copyParametersFrom(other);
}

ParametricComponent& ParametricComponent::operator=(const ParametricComponent& other)
{
    // Self-assignment must stop here: the clear below would empty the very set that is copied
    // next.
    if (this == &other)
        return *this;
    // The slot count may change here, since the set ends up with as many parameters as other has.
    // Parameter references fetched earlier no longer belong to this component and must be fetched
    // again.
    parameters.clear();
    copyParametersFrom(other);
    metadata = other.metadata;
    return *this;
}

void ParametricComponent::copyParametersFrom(const ParametricComponent& other)
{
    // Each parameter is cloned rather than shared, so later changes to one component do not reach
    // the other.
    for (int i = 0; i < other.parameters.size(); ++i)
        parameters.add(new Parameter(*other.parameters[i]));
}

//======================================================================================================================

ParametricComponent::Descriptor ParametricComponent::makeDescriptor(const Range<float>& range)
{
    Descriptor descriptor;
    descriptor.range = range;
    return descriptor;
}

void ParametricComponent::registerParameter(int index, const String& name, float defaultValue,
                                            const Range<float>& range)
{
    registerParameter(index, name, defaultValue, makeDescriptor(range));
}

void ParametricComponent::registerParameter(int index, const String& name, float defaultValue,
                                            const Descriptor& descriptor)
{
    // The count is fixed at construction: registration only fills an existing slot, so an empty component (or
    // any index outside the slots) registers nothing instead of writing past the set.
    if (index < 0 || index >= parameters.size())
        return;
    // Built before the old slot goes, since name or descriptor may refer into the parameter being
    // replaced. Removing and inserting at the same index leaves the later slots in place: with A B
    // C, registering X at 1 gives A C and then A X C.
    Parameter* const parameter = new Parameter(name, defaultValue, descriptor);
    parameters.remove(index);
    parameters.insert(index, parameter);
}

void ParametricComponent::registerMetadata(const String& key, const Variant& value)
{
    metadata.put(key, Metadata{key, value, value, 0});
}

//======================================================================================================================

int ParametricComponent::indexOfParameter(const String& name) const
{
    // Names need not be unique; the lowest index wins, so a later duplicate can be reached by
    // index only.
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i]->name.equals(name))
            return i;
    return -1;
}

ParametricComponent::Parameter* ParametricComponent::findParameter(const String& name) const
{
    const int index = indexOfParameter(name);
    return index >= 0 ? parameters[index] : nullptr;
}

float ParametricComponent::getParameterValue(const String& name) const
{
    const Parameter* const parameter = findParameter(name);
    // 0 is also an ordinary stored value; a caller who must tell the two apart can check
    // indexOfParameter for -1.
    return parameter != nullptr ? parameter->value.get() : 0.0f;
}

float ParametricComponent::getParameterDefaultValueInRange(int index) const
{
    const Parameter& parameter = *parameters[index];
    return parameter.descriptor.range.toReal(parameter.defaultValue);
}

const ParametricComponent::Metadata& ParametricComponent::getMetadata(const String& key) const
{
    // One empty entry shared by all components and kept for the life of the process, so the
    // returned reference stays valid for an unknown key.
    static const Metadata absent{};
    const Metadata* const entry = metadata.find(key);
    return entry != nullptr ? *entry : absent;
}

//======================================================================================================================

void ParametricComponent::setParameterValue(int index, float value)
{
    parameters[index]->value.set(value);
}

void ParametricComponent::setParameterValue(const String& name, float value)
{
    if (Parameter* const parameter = findParameter(name))
        parameter->value.set(value);
}

void ParametricComponent::setParameterDefaultValue(int index, float value)
{
    parameters[index]->defaultValue = value;
}

void ParametricComponent::setParameterDefaultValue(const String& name, float value)
{
    if (Parameter* const parameter = findParameter(name))
        parameter->defaultValue = value;
}

void ParametricComponent::setParameterRange(int index, const Range<float>& range)
{
    // The normalised value stays as it is, so the real value moves with the range: on a linear
    // curve 0.5 means 5 in 0..10 and 50 after a change to 0..100.
    parameters[index]->descriptor.range = range;
}

void ParametricComponent::setParameterRange(const String& name, const Range<float>& range)
{
    if (Parameter* const parameter = findParameter(name))
        parameter->descriptor.range = range;
}

void ParametricComponent::setParameterValueInRange(int index, float value)
{
    setParameterValue(index, parameters[index]->descriptor.range.toNormalised(value));
}

void ParametricComponent::setParameterValueInRange(const String& name, float value)
{
    // Resolved to an index so that the write goes through the virtual index forms, where an
    // override sees it.
    const int index = indexOfParameter(name);
    if (index >= 0)
        setParameterValueInRange(index, value);
}

void ParametricComponent::setParameterFlags(int index, uint64_t flags)
{
    parameters[index]->descriptor.flags |= flags;
}

void ParametricComponent::setParameterFlags(const String& name, uint64_t flags)
{
    if (Parameter* const parameter = findParameter(name))
        parameter->descriptor.flags |= flags;
}

void ParametricComponent::setMetadataValue(const String& key, const Variant& value)
{
    if (Metadata* const entry = findMetadata(key))
        entry->value = value;
}

void ParametricComponent::setMetadataDefaultValue(const String& key, const Variant& value)
{
    if (Metadata* const entry = findMetadata(key))
        entry->defaultValue = value;
}

void ParametricComponent::setMetadataFlags(const String& key, uint64_t flags)
{
    if (Metadata* const entry = findMetadata(key))
        entry->flags |= flags;
}

void ParametricComponent::setCurrentParametersAsDefaultValue()
{
    for (Parameter* parameter : parameters)
        parameter->defaultValue = parameter->value.get();
    for (MetadataMap::Iterator it(metadata); it.hasNext();)
    {
        Metadata& entry = it.next().value;
        entry.defaultValue = entry.value;
    }
}

void ParametricComponent::resetParametersToDefaultValue(bool notify)
{
    // Written directly, past the virtual setters, so the whole set is back at its defaults before
    // the first override runs below.
    for (Parameter* parameter : parameters)
        parameter->value.set(parameter->defaultValue);
    for (MetadataMap::Iterator it(metadata); it.hasNext();)
    {
        Metadata& entry = it.next().value;
        entry.value = entry.defaultValue;
    }
    if (!notify)
        return;
    // The value is read afresh on each turn, so if an override changes a later parameter, that
    // parameter's own setter call receives the changed value.
    for (int i = 0; i < parameters.size(); ++i)
        setParameterValue(i, parameters[i]->value.get());
    // The base setter only assigns to existing entries, so the keys stay the same during the walk;
    // an override has to keep to that.
    for (MetadataMap::Iterator it(metadata); it.hasNext();)
    {
        const auto& entry = it.next();
        // A copy: the setter may assign the very value it is given.
        const Variant value = entry.value.value;
        setMetadataValue(entry.key, value);
    }
}

} // namespace Pyravin
