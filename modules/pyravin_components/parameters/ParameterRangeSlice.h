#pragma once

#include "pyravin_components/parameters/Range.h"
#include "pyravin_core/text/String.h"

#include <cstdio>
#include <string>

namespace Pyravin
{

/** A stretch [normalizedStart, normalizedEnd) of a knob's normalised axis with its own real range and curve.
    The last slice of a parameter also owns the position equal to its end. */
template <typename T>
class ParameterRangeSlice
{
public:
    ParameterRangeSlice(T start, T end, bool last, const Range<T>& sliceRange)
        : normalizedStart(start), normalizedEnd(end), isLast(last), range(sliceRange)
    {
    }
    virtual ~ParameterRangeSlice() = default;

    /** Same axis stretch, last flag and range; texts are not compared and a NaN never equals. */
    virtual bool operator==(const ParameterRangeSlice& other) const
    {
        return normalizedStart == other.normalizedStart && normalizedEnd == other.normalizedEnd &&
               isLast == other.isLast && range == other.range;
    }
    virtual bool operator!=(const ParameterRangeSlice& other) const { return !(*this == other); }

    virtual String getValueAsString(T position) const = 0;
    virtual String getFullTextValue(T position) const { return getValueAsString(position); }

    bool holds(T position) const noexcept
    {
        return (normalizedStart <= position && position < normalizedEnd) ||
               (isLast && position == normalizedEnd);
    }

    /** The real value at a position of the slice. */
    T getValueFor(T position) const noexcept
    {
        const T t = (position - normalizedStart) / (normalizedEnd - normalizedStart);
        return range.toReal(t);
    }

    /** The position of a real value the range accepts. */
    T getPositionFor(T value) const noexcept
    {
        return normalizedStart + (normalizedEnd - normalizedStart) * range.toNormalised(value);
    }

    T normalizedStart;
    T normalizedEnd;
    bool isLast;
    Range<T> range;
};

/** A slice shown as a number written with a printf format for one double, followed by its unit. */
template <typename T>
class NumericParameterRangeSlice : public ParameterRangeSlice<T>
{
public:
    NumericParameterRangeSlice(T start, T end, bool last, const Range<T>& sliceRange, const String& sliceUnit,
                               const String& sliceFormat)
        : ParameterRangeSlice<T>(start, end, last, sliceRange), unit(sliceUnit), format(sliceFormat)
    {
    }

    /** The real value through format; a zero is written through the format too ("0.0" for "%.1f"), unlike
        String::valueOf, which writes every zero as "0". */
    String getValueAsString(T position) const override
    {
        char text[64];
        const int length = std::snprintf(text, sizeof(text), format.getCharPointer(),
                                         static_cast<double>(this->getValueFor(position)));
        if (length < 0)
            return String("");
        return String(std::string(text, static_cast<size_t>(length) < sizeof(text)
                                            ? static_cast<size_t>(length)
                                            : sizeof(text) - 1));
    }

    /** The number, a blank and the unit, without blanks at either end (an empty unit leaves none). */
    String getFullTextValue(T position) const override
    {
        const String text = getValueAsString(position);
        if (unit.isNullOrEmpty())
            return text.trim(L' ');
        return (text + " " + unit).trim(L' ');
    }

private:
    String unit;
    String format;
};

/** A slice shown as one fixed text wherever the knob stands in it. */
template <typename T>
class LabeledParameterRangeSlice : public ParameterRangeSlice<T>
{
public:
    LabeledParameterRangeSlice(T start, T end, bool last, const Range<T>& sliceRange,
                               const String& sliceLabel)
        : ParameterRangeSlice<T>(start, end, last, sliceRange), label(sliceLabel)
    {
    }

    String getValueAsString(T) const override { return label; }

    String label;
};

} // namespace Pyravin
