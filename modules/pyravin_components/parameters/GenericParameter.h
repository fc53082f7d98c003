#pragma once

#include "pyravin_components/parameters/ParameterRangeSlice.h"
#include "pyravin_components/parameters/Range.h"
#include "pyravin_core/containers/Array.h"
#include "pyravin_core/containers/OwnedPointersArray.h"
#include "pyravin_core/containers/PointersArray.h"
#include "pyravin_core/text/CharactersConversion.h"
#include "pyravin_core/text/String.h"

#include <cassert>

namespace Pyravin
{

/** The user-interface model of one parameter's value: maps a knob position (0..1) to a real value and to the
    text shown under the knob, and parses typed text back into a position. The axis is cut into slices that
    follow each other from 0 to 1, each numeric (a formatted number with a unit) or labelled (a fixed text).
    Only the knob position changes after construction; it is a cache, so every operation is constant. */
template <typename T>
class GenericParameter
{
public:
    /** One numeric slice over the whole axis. */
    GenericParameter(const String& parameterName, T defaultValue, const Range<T>& range,
                     const String& valueUnit, const char* format)
        : name(parameterName), normalizedValue(defaultValue), defaultNormalizedValue(defaultValue),
          unit(valueUnit), isLabeled(false)
    {
        slices.add(new NumericParameterRangeSlice<T>(T(0), T(1), true, range, valueUnit, String(format)));
    }

    /** One labelled slice of equal width per label. */
    GenericParameter(const String& parameterName, T defaultValue, const Array<String>& labels)
        : name(parameterName), normalizedValue(defaultValue), defaultNormalizedValue(defaultValue), unit(""),
          isLabeled(true)
    {
        assert(labels.size() > 0);
        const int n = labels.size();
        const T step = T(1) / static_cast<T>(n);
        for (int i = 0; i < n; ++i)
        {
            const bool last = i == n - 1;
            slices.add(new LabeledParameterRangeSlice<T>(static_cast<T>(i) * step,
                                                         last ? T(1) : static_cast<T>(i + 1) * step, last,
                                                         Range<T>{}, labels[i]));
        }
    }

    /** The given slices, in axis order without gaps from 0 to 1, taken over; the last is marked last. */
    GenericParameter(const String& parameterName, T defaultValue,
                     const PointersArray<ParameterRangeSlice<T>>& given)
        : name(parameterName), normalizedValue(defaultValue), defaultNormalizedValue(defaultValue), unit(""),
          isLabeled(false)
    {
        assert(given.size() > 0);
        for (ParameterRangeSlice<T>* slice : given)
            slices.add(slice);
        if (slices.size() > 0)
            slices[slices.size() - 1]->isLast = true;
    }

    GenericParameter(const GenericParameter& other) : normalizedValue(0), defaultNormalizedValue(0)
    {
        *this = other;
    }

    /** Takes the source's name, unit, labelled flag and slices; both positions become the source's default
        position. */
    GenericParameter& operator=(const GenericParameter& other)
    {
        if (this == &other)
            return *this;
        name = other.name;
        unit = other.unit;
        isLabeled = other.isLabeled;
        normalizedValue = other.defaultNormalizedValue;
        defaultNormalizedValue = other.defaultNormalizedValue;
        slices.clear();
        for (const ParameterRangeSlice<T>* slice : other.slices)
            if (ParameterRangeSlice<T>* copy = copyOf(*slice))
                slices.add(copy);
        return *this;
    }

    virtual ~GenericParameter() = default;

    //==================================================================================================================
    virtual T getValue() const { return getValueFor(normalizedValue); }
    virtual String getValueAsString() const { return getValueAsStringFor(normalizedValue); }

    /** The full text of slice i at the current position (label i of a labelled parameter); i is limited to
        the slices there are. */
    virtual String getIndexedTextValue(int index) const
    {
        const int last = slices.size() - 1;
        const int i = index < 0 ? 0 : (index > last ? last : index);
        return slices[i]->getFullTextValue(normalizedValue);
    }

    /** Parses typed text into a real value that some slice accepts; false otherwise (out untouched). */
    virtual bool getValueFromString(const String& text, T& out) const
    {
        T value = T(0);
        if (!readNumber(prepare(text), value) || findAcceptingSlice(value) == nullptr)
            return false;
        out = value;
        return true;
    }

    /** Parses typed text into a position: a label's middle for a labelled parameter, otherwise the position
        of the number, limited to the ends of the axis. False for text that is neither (out untouched). */
    virtual bool getNormalizedValueFromString(const String& text, T& out) const
    {
        const String prepared = prepare(text);
        if (isLabeled)
            return findLabel(prepared, out);

        T value = T(0);
        if (!readNumber(prepared, value))
            return false;
        if (const ParameterRangeSlice<T>* slice = findAcceptingSlice(value))
        {
            out = slice->getPositionFor(value);
            return true;
        }
        if (value < slices[0]->range.start)
            out = T(0);
        else if (value > slices[slices.size() - 1]->range.end)
            out = T(1);
        return true;
    }

    virtual String getFullTextValue() const { return getFullTextValueFor(normalizedValue); }
    virtual void setNormalizedValue(T position) const { normalizedValue = position; }
    virtual T getValueFor(T position) const { return sliceAt(position).getValueFor(limited(position)); }
    virtual String getValueAsStringFor(T position) const
    {
        return sliceAt(position).getValueAsString(limited(position));
    }
    virtual String getFullTextValueFor(T position) const
    {
        return sliceAt(position).getFullTextValue(limited(position));
    }

    //==================================================================================================================
    const String& getName() const noexcept { return name; }
    T getNormalizedValue() const noexcept { return normalizedValue; }
    T getDefaultNormalizedValue() const noexcept { return defaultNormalizedValue; }
    const String& getUnit() const noexcept { return unit; }
    bool getIsLabeled() const noexcept { return isLabeled; }
    int getNumSlices() const noexcept { return slices.size(); }
    const ParameterRangeSlice<T>& getSlice(int index) const { return *slices[index]; }

protected:
    String name;
    mutable T normalizedValue;
    T defaultNormalizedValue;
    String unit;
    OwnedPointersArray<ParameterRangeSlice<T>> slices;
    bool isLabeled = false;

private:
    /** A position on the axis: outside 0..1 (or NaN) it would select no slice, so it is brought to the nearer
        end first. */
    static T limited(T position) noexcept
    {
        return position > T(1) ? T(1) : (position >= T(0) ? position : T(0));
    }

    const ParameterRangeSlice<T>& sliceAt(T position) const
    {
        const T x = limited(position);
        for (const ParameterRangeSlice<T>* slice : slices)
            if (slice->holds(x))
                return *slice;
        // Slices that leave a gap or end short of 1: the nearest one by its start.
        return x < slices[0]->normalizedStart ? *slices[0] : *slices[slices.size() - 1];
    }

    /** Blanks trimmed, lower case, and a trailing unit removed with the blanks before it. */
    String prepare(const String& text) const
    {
        if (text.isNullOrEmpty())
            return String("");
        String prepared = text.trim(L' ').toLowerCase();
        if (unit.isNullOrEmpty() || prepared.isEmpty())
            return prepared;
        const String lowerUnit = unit.toLowerCase();
        if (prepared.endsWith(lowerUnit))
        {
            prepared = prepared.substringToFirstOccurrenceOf(lowerUnit, false);
            if (!prepared.isEmpty())
                prepared = prepared.trim(L' ');
        }
        return prepared;
    }

    static bool readNumber(const String& text, T& value)
    {
        if (text.isNullOrEmpty())
            return false;
        const char* const bytes = text.getCharPointer();
        const int numBytes = static_cast<int>(text.getSizeInBytes(false));
        if (!Characters::Conversion::isNumber(bytes, numBytes))
            return false;
        value = static_cast<T>(Characters::Conversion::toNumber<double>(bytes));
        return true;
    }

    const ParameterRangeSlice<T>* findAcceptingSlice(T value) const
    {
        for (const ParameterRangeSlice<T>* slice : slices)
            if (slice->range.accepts(value))
                return slice;
        return nullptr;
    }

    bool findLabel(const String& text, T& out) const
    {
        for (const ParameterRangeSlice<T>* slice : slices)
        {
            const auto* labelled = dynamic_cast<const LabeledParameterRangeSlice<T>*>(slice);
            if (labelled == nullptr || labelled->label.isNull())
                continue;
            if (labelled->label.trim(L' ').toLowerCase().equals(text))
            {
                out = slice->normalizedStart + (slice->normalizedEnd - slice->normalizedStart) * T(0.5);
                return true;
            }
        }
        return false;
    }

    static ParameterRangeSlice<T>* copyOf(const ParameterRangeSlice<T>& slice)
    {
        if (const auto* numeric = dynamic_cast<const NumericParameterRangeSlice<T>*>(&slice))
            return new NumericParameterRangeSlice<T>(*numeric);
        if (const auto* labelled = dynamic_cast<const LabeledParameterRangeSlice<T>*>(&slice))
            return new LabeledParameterRangeSlice<T>(*labelled);
        return nullptr;
    }
};

/** The value-text model the GUI's value labels hold: always named "ParameterTextToValueMapper" and starting
   at the middle of the axis. */
template <typename T>
class ParameterTextToValueMapper : public GenericParameter<T>
{
public:
    static constexpr const char* mapperName = "ParameterTextToValueMapper";

    /** A numeric mapper from min to max with decimals digits after the point; tapers get the steepness 9, the
        break-point curves the break at 0.5 with the value 0.1. */
    ParameterTextToValueMapper(T min, T max, ScaleType scaleType, int decimals, const String& valueUnit)
        : GenericParameter<T>(mapperName, T(0.5), makeRange(min, max, scaleType), valueUnit,
                              (String("%.") + decimals + "f").getCharPointer())
    {
    }

    explicit ParameterTextToValueMapper(const Array<String>& labels)
        : GenericParameter<T>(mapperName, T(0.5), labels)
    {
    }

    explicit ParameterTextToValueMapper(const PointersArray<ParameterRangeSlice<T>>& slices)
        : GenericParameter<T>(mapperName, T(0.5), slices)
    {
    }

private:
    static Range<T> makeRange(T min, T max, ScaleType scaleType)
    {
        Range<T> range;
        range.start = min;
        range.end = max;
        range.scaleType = scaleType;
        switch (scaleType)
        {
        case ScaleType::Taper:
        case ScaleType::InverseTaper:
        case ScaleType::SCurve:
        case ScaleType::InverseSCurve:
            range.curve = 9.0f;
            range.curvePoint = 0.0f;
            break;
        case ScaleType::BreakPoint:
        case ScaleType::InverseBreakPoint:
            range.curve = 0.5f;
            range.curvePoint = 0.1f;
            break;
        default:
            range.curve = 0.0f;
            range.curvePoint = 0.0f;
            break;
        }
        return range;
    }
};

} // namespace Pyravin
