#pragma once

#include "pyravin_audio/accumulators/BufferedAccumulator.h"
#include "pyravin_audio/pitch/PitchDetector.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Pyravin
{

/**
 * Runs a pitch detector over a sliding window of the latest frameSize input samples every hopSize samples,
 * whatever the block sizes, and keeps the last detection. The frequency and its confidence are written by
 * the thread that accumulates and may be read from any other.
 */
template <typename T>
class PitchAccumulator : public BufferedAccumulator<T, T>
{
public:
    using Algorithm = typename PitchDetector<T>::Algorithm;

    PitchAccumulator(Algorithm algorithmToUse, int frameSize, float sampleRate, int hopSize)
        : BufferedAccumulator<T, T>(frameSize, hopSize), detector(frameSize, sampleRate),
          algorithm(algorithmToUse)
    {
    }

    /** The frequency of the last detection in cycles per sample; 0 before the first and after a reset. */
    void getCurrentValue(T& out) const override
    {
        out = static_cast<T>(frequency.load(std::memory_order_relaxed));
    }

    /** The confidence of the last detection, 0 to 1. */
    double getCurrentConfidence() const noexcept { return confidence.load(std::memory_order_relaxed); }

    /**
     * How periodic the last window was at the detected period over its sounding part only, 0 to 1; 0 when
     * the window did not start with a quiet stretch. Right after silence, the detector's period is right as
     * soon as two periods have sounded, but its confidence stays low while most of the window is the silence
     * before the note: this measure judges the note by its own samples.
     */
    double getCurrentOnsetClarity() const noexcept { return onsetClarity.load(std::memory_order_relaxed); }

    /** A sample below this fraction of the window's peak counts as quiet for the onset measure. */
    static constexpr double onsetLevel = 0.01;
    /** The fewest sample pairs one period apart the onset measure compares (about 0.7 ms at 44.1 kHz). */
    static constexpr int onsetMinimumPairs = 32;

    const PitchDetector<T>& getDetector() const noexcept { return detector; }

protected:
    void update(const T* window, int size) override
    {
        typename PitchDetector<T>::PitchInfo info;
        detector.detect(window, algorithm, info);
        onsetClarity.store(clarityAfterOnset(window, size, info.frequency), std::memory_order_relaxed);
        confidence.store(info.confidence, std::memory_order_relaxed);
        frequency.store(info.frequency, std::memory_order_relaxed);
    }

    /**
     * 1 - sum (x[j] - x[j + p])^2 / sum (x[j]^2 + x[j + p]^2) over the window from its first sample above
     * onsetLevel times the peak (s) on, p the detected period rounded to whole samples; 0 when the window
     * starts there (s = 0: no quiet stretch) or when fewer than onsetMinimumPairs pairs follow s.
     */
    static double clarityAfterOnset(const T* x, int n, double cyclesPerSample) noexcept
    {
        if (n <= 0 || !(cyclesPerSample > 0.0) || !(cyclesPerSample < 1.0))
            return 0.0;
        // The largest magnitude in four running maxima, one per lane of four samples: the maximum of a set
        // does not depend on the order it is taken in.
        double peaks[4] = {0.0, 0.0, 0.0, 0.0};
        int i = 0;
        for (; i + 4 <= n; i += 4)
            for (int lane = 0; lane < 4; ++lane)
                peaks[lane] = std::max(peaks[lane], std::abs(static_cast<double>(x[i + lane])));
        for (; i < n; ++i)
            peaks[0] = std::max(peaks[0], std::abs(static_cast<double>(x[i])));
        const double peak = std::max(std::max(peaks[0], peaks[1]), std::max(peaks[2], peaks[3]));
        if (!(peak > 0.0))
            return 0.0;
        int start = 0;
        while (start < n && std::abs(static_cast<double>(x[start])) < onsetLevel * peak)
            ++start;
        const int period = static_cast<int>(std::lround(1.0 / cyclesPerSample));
        if (start == 0 || period < 1 || n - start - period < onsetMinimumPairs)
            return 0.0;
        double difference = 0.0, energy = 0.0;
        for (int j = start; j + period < n; ++j)
        {
            const double a = x[j], b = x[j + period];
            difference += (a - b) * (a - b);
            energy += a * a + b * b;
        }
        return energy > 0.0 ? std::clamp(1.0 - difference / energy, 0.0, 1.0) : 0.0;
    }

    void onReset() override
    {
        frequency.store(0.0, std::memory_order_relaxed);
        confidence.store(0.0, std::memory_order_relaxed);
        onsetClarity.store(0.0, std::memory_order_relaxed);
    }

private:
    PitchDetector<T> detector;
    Algorithm algorithm;
    std::atomic<double> frequency{0.0};
    std::atomic<double> confidence{0.0};
    std::atomic<double> onsetClarity{0.0};
};

} // namespace Pyravin
