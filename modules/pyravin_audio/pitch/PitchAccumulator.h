#pragma once

#include "pyravin_audio/accumulators/BufferedAccumulator.h"
#include "pyravin_audio/pitch/PitchDetector.h"

#include <atomic>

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

    const PitchDetector<T>& getDetector() const noexcept { return detector; }

protected:
    void update(const T* window, int /*size*/) override
    {
        typename PitchDetector<T>::PitchInfo info;
        detector.detect(window, algorithm, info);
        confidence.store(info.confidence, std::memory_order_relaxed);
        frequency.store(info.frequency, std::memory_order_relaxed);
    }

    void onReset() override
    {
        frequency.store(0.0, std::memory_order_relaxed);
        confidence.store(0.0, std::memory_order_relaxed);
    }

private:
    PitchDetector<T> detector;
    Algorithm algorithm;
    std::atomic<double> frequency{0.0};
    std::atomic<double> confidence{0.0};
};

} // namespace Pyravin
