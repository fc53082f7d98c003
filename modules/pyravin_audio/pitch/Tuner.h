#pragma once

#include "pyravin_audio/pitch/Note.h"
#include "pyravin_audio/pitch/PitchAccumulator.h"
#include "pyravin_components/parameters/Range.h"
#include "pyravin_core/containers/Array.h"

#include <atomic>
#include <cmath>

namespace Pyravin
{

/**
 * A pitch accumulator beside a table of 88 equal-tempered note bands, each half a semitone either side of
 * its centre: the detected frequency is looked up in the table and placed inside its band.
 *
 * The table is built from the reference r as base r / 16 = band 0's centre; the accumulator runs on the
 * audio thread, the table is read and rebuilt on the message thread.
 */
template <typename T>
class Tuner
{
public:
    using Algorithm = typename PitchDetector<T>::Algorithm;

    struct TunerRange
    {
        String name;
        double centreFrequency = 0.0;
        double baseFrequency = 0.0;
        Range<double> frequencyRange;
        Range<double> octaveRange;

        bool operator==(const TunerRange& other) const noexcept
        {
            return name.equals(other.name) && centreFrequency == other.centreFrequency &&
                   baseFrequency == other.baseFrequency && frequencyRange == other.frequencyRange &&
                   octaveRange == other.octaveRange;
        }
    };

    /** Confidence below which a detection is not taken as a note: the difference function's minimum is then
        above the YIN threshold (a noisy or silent frame). */
    static constexpr double minConfidence = 0.9;
    /** Onset clarity from which a window that starts quiet reads as a note (PitchAccumulator): a plucked
        string's periods match to better than 0.99 from its first, noise after silence stays below 0.8. */
    static constexpr double minOnsetClarity = 0.95;

    Tuner(Algorithm algorithm, int frameSize, float sampleRateHz, int hopSize, float referenceHz)
        : ranges(16), accumulator(algorithm, frameSize, sampleRateHz, hopSize), sampleRate(sampleRateHz)
    {
        const float base = referenceHz * 0.0625f;
        const String* names = Note::getNames();
        for (int i = 0; i < Note::count; ++i)
        {
            TunerRange band;
            band.name = names[i];
            band.octaveRange = {
                (i - 0.5) / 12.0, (i + 0.5) / 12.0, ScaleType::Linear, 0.0f, 0.0f, true, false};
            ranges.insertLast(band);
        }
        setBase(base);
    }

    /** Rebuilds every band from a new base frequency (band 0's centre), in Hz. */
    void setBase(float base)
    {
        for (int i = 0; i < ranges.size(); ++i)
        {
            TunerRange& band = ranges[i];
            band.baseFrequency = base;
            band.centreFrequency = static_cast<double>(base * std::pow(2.0f, static_cast<float>(i) / 12.0f));
            band.frequencyRange = {base * std::pow(2.0, (i - 0.5) / 12.0),
                                   base * std::pow(2.0, (i + 0.5) / 12.0),
                                   ScaleType::Linear,
                                   0.0f,
                                   0.0f,
                                   true,
                                   false};
        }
    }

    /** The detected frequency in Hz; 0 before the first detection. */
    double getCurrentFrequency() const noexcept
    {
        T value = 0;
        accumulator.getCurrentValue(value);
        return static_cast<double>(sampleRate.load(std::memory_order_relaxed)) * static_cast<double>(value);
    }

    /** Whether the last detection found a clear period (not silence, not noise): the detector is confident,
        or, right after a quiet stretch, the sounding part of the window repeats at the detected period. */
    bool hasPitch() const noexcept
    {
        return accumulator.getCurrentConfidence() >= minConfidence ||
               accumulator.getCurrentOnsetClarity() >= minOnsetClarity;
    }

    /** Where the frequency lies inside its band: 0 at the lower edge, 0.5 on the note, 1 at the upper edge; 0
        below the table and 1 above it. The band's centre is moved onto the arithmetic middle of its edges. */
    double getPitchOf(double f) const noexcept
    {
        if (ranges.size() == 0 || f < ranges[0].frequencyRange.start)
            return 0.0;
        if (f >= ranges[ranges.size() - 1].frequencyRange.end)
            return 1.0;
        const int index = findBand(f);
        if (index < 0)
            return 0.0;
        const TunerRange& band = ranges[index];
        const double lower = band.frequencyRange.start, upper = band.frequencyRange.end;
        const double moved = f * ((lower + upper) / 2.0) / band.centreFrequency;
        if (moved > upper)
            return 1.0;
        if (moved < lower)
            return 0.0;
        return static_cast<double>(static_cast<float>((moved - lower) / (upper - lower)));
    }

    double getCurrentPitch() const noexcept { return getPitchOf(getCurrentFrequency()); }

    /** Index of the band that holds f (lower edge included, upper excluded), 0 below the table, the last band
        at or above it, 0 when no band holds it (not a number). */
    int getBandOf(double f) const noexcept
    {
        if (ranges.size() == 0 || f < ranges[0].frequencyRange.start)
            return 0;
        if (f >= ranges[ranges.size() - 1].frequencyRange.end)
            return ranges.size() - 1;
        const int index = findBand(f);
        return index < 0 ? 0 : index;
    }

    void setSampleRate(float rate) noexcept { sampleRate.store(rate, std::memory_order_relaxed); }
    float getSampleRate() const noexcept { return sampleRate.load(std::memory_order_relaxed); }

    const Array<TunerRange>& getRanges() const noexcept { return ranges; }
    PitchAccumulator<T>& getAccumulator() noexcept { return accumulator; }
    const PitchAccumulator<T>& getAccumulator() const noexcept { return accumulator; }

private:
    int findBand(double f) const noexcept
    {
        for (int i = 0; i < ranges.size(); ++i)
            if (f >= ranges[i].frequencyRange.start && f < ranges[i].frequencyRange.end)
                return i;
        return -1;
    }

    Array<TunerRange> ranges;
    PitchAccumulator<T> accumulator;
    std::atomic<float> sampleRate;
};

} // namespace Pyravin
