#pragma once

#include "pyravin_components/parameters/Range.h"
#include "pyravin_components/parameters/SharedValue.h"
#include "pyravin_core/containers/Array.h"
#include "pyravin_core/containers/HashMap.h"
#include "pyravin_core/containers/OwnedPointersSet.h"
#include "pyravin_core/text/String.h"
#include "pyravin_core/variant/Variant.h"

#include <cstdint>

namespace Pyravin
{

/** The plain store of a component's settings: a fixed, ordered set of indexed parameters, each holding its
    value normalised to 0..1 with a descriptor of its real range, and a map of named metadata values. It sends
    no notifications and refuses nothing; the setters are virtual so that a program can track modification.

    Parameter values are single floats that may be stored from one thread and read from another without a
    lock; everything else (registration, ranges, descriptors, metadata) belongs to the owner's thread. */
class ParametricComponent
{
public:
    /** Flag bits of parameters and metadata entries; bits are only ever added. */
    struct Flags
    {
        /** The entry is left out of a program's JSON form. */
        static constexpr uint64_t NotSaved = 0x2;
        /** Changes through a programmable component are refused. */
        static constexpr uint64_t Locked = 0x4;
    };

    struct Parameter;

    struct Descriptor
    {
        /** Back-reference to the parameter holding this descriptor. */
        Parameter* owner = nullptr;
        Range<float> range;
        /** Below 2 a continuous value; 2 or more a choice among labels. */
        int32_t type = 1;
        /** Decimals of the value's text. */
        int32_t decimals = 2;
        String unit = "";
        Array<String> labels;
        uint64_t flags = 0;
    };

    struct Parameter
    {
        Parameter(const String& parameterName, float initialValue, const Descriptor& parameterDescriptor)
            : name(parameterName), value(initialValue), defaultValue(initialValue),
              descriptor(parameterDescriptor)
        {
            descriptor.owner = this;
        }

        /** A copy whose descriptor refers to the copy. */
        Parameter(const Parameter& other)
            : name(other.name), value(other.value), defaultValue(other.defaultValue),
              descriptor(other.descriptor)
        {
            descriptor.owner = this;
        }

        Parameter& operator=(const Parameter&) = delete;

        String name;
        SharedValue<float> value;
        float defaultValue;
        Descriptor descriptor;
    };

    struct Metadata
    {
        String name;
        Variant value;
        Variant defaultValue;
        uint64_t flags = 0;
    };

    using MetadataMap = HashMap<String, Metadata>;

    /** numParams placeholders named "Parameter 0" onwards, value and default defaultValue, range 0..1. */
    ParametricComponent(int numParams, float defaultValue);
    ParametricComponent(const ParametricComponent& other);
    ParametricComponent& operator=(const ParametricComponent& other);
    virtual ~ParametricComponent() = default;

    //==================================================================================================================
    // Registration.

    /** Registers with the default descriptor (continuous, two decimals, no unit, no labels, no flags). */
    void registerParameter(int index, const String& name, float defaultValue, const Range<float>& range);

    /** Replaces the placeholder at index; an index outside 0..count-1 registers nothing. */
    void registerParameter(int index, const String& name, float defaultValue, const Descriptor& descriptor);

    /** Adds the entry or overwrites an existing key whole: value, default and flags 0. */
    void registerMetadata(const String& key, const Variant& value);

    /** The descriptor registerParameter (range form) builds. */
    static Descriptor makeDescriptor(const Range<float>& range);

    //==================================================================================================================
    // Reading. Indexes must lie in 0..count-1; an unknown key reads as an empty entry.

    int getNumParameters() const noexcept { return parameters.size(); }
    const Parameter& getParameter(int index) const { return *parameters[index]; }
    const String& getParameterName(int index) const { return parameters[index]->name; }
    float getParameterValue(int index) const noexcept { return parameters[index]->value.get(); }
    /** Value of the first parameter with that name; 0 when none has it. */
    float getParameterValue(const String& name) const;
    float getParameterDefaultValue(int index) const { return parameters[index]->defaultValue; }
    const Range<float>& getParameterRange(int index) const { return parameters[index]->descriptor.range; }
    const Descriptor& getParameterDescriptor(int index) const { return parameters[index]->descriptor; }
    uint64_t getParameterFlags(int index) const { return parameters[index]->descriptor.flags; }
    /** The default value mapped into the parameter's range. */
    float getParameterDefaultValueInRange(int index) const;
    /** Index of the first parameter whose name is byte-equal to name, or -1. */
    int indexOfParameter(const String& name) const;

    const MetadataMap& getMetadata() const noexcept { return metadata; }
    const Metadata& getMetadata(const String& key) const;
    const Variant& getMetadataValue(const String& key) const { return getMetadata(key).value; }
    bool containsMetadata(const String& key) const { return metadata.containsKey(key); }

    //==================================================================================================================
    // Writing, in the fixed virtual order. Name forms act on the first parameter of that name and ignore a
    // name that none has.

    /** Stores the normalised value as given; nothing clamps at this layer. */
    virtual void setParameterValue(int index, float value);
    virtual void setParameterValue(const String& name, float value);
    virtual void setParameterDefaultValue(int index, float value);
    virtual void setParameterDefaultValue(const String& name, float value);
    virtual void setParameterRange(int index, const Range<float>& range);
    virtual void setParameterRange(const String& name, const Range<float>& range);
    /** Maps a real value into the normalised axis (1 at or above the end, 0 at or below the start) and stores
        it through the virtual index form of setParameterValue. */
    virtual void setParameterValueInRange(int index, float value);
    virtual void setParameterValueInRange(const String& name, float value);
    /** ORs bits into the parameter's flags. */
    virtual void setParameterFlags(int index, uint64_t flags);
    virtual void setParameterFlags(const String& name, uint64_t flags);
    /** Metadata setters act on an existing key and ignore an unknown one. */
    virtual void setMetadataValue(const String& key, const Variant& value);
    virtual void setMetadataDefaultValue(const String& key, const Variant& value);
    virtual void setMetadataFlags(const String& key, uint64_t flags);
    /** Every value becomes its default; with notify, the virtual setters then see every parameter (index
        order) and every metadata entry (map order). */
    virtual void resetParametersToDefaultValue(bool notify);
    /** Every default becomes the current value. */
    virtual void setCurrentParametersAsDefaultValue();

protected:
    Parameter* findParameter(const String& name) const;
    Metadata* findMetadata(const String& key) const { return metadata.find(key); }

    OwnedPointersSet<Parameter> parameters{16};
    MetadataMap metadata{16, 0.75f};

private:
    void copyParametersFrom(const ParametricComponent& other);
};

} // namespace Pyravin
