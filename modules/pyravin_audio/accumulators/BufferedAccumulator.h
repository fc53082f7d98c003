#pragma once

#include "pyravin_audio/accumulators/Accumulator.h"
#include "pyravin_audio/accumulators/CircularBuffer.h"

#include <algorithm>
#include <cstdint>

namespace Pyravin
{

/**
 * Cuts a stream of blocks of any length into overlapping analysis windows of windowSize samples that
 * advance by hopSize, and hands each complete window to update(). The first window follows windowSize
 * samples, each later one another hopSize samples, however the input is cut into blocks.
 */
template <typename T, typename R>
class BufferedAccumulator : public Accumulator<T, R>
{
public:
    /** A hop of 0 gives windows that do not overlap; a hop is at most one window. */
    BufferedAccumulator(int windowSize, int hopSizeToUse)
        : window(windowSize),
          hopSize(hopSizeToUse <= 0 ? window.getSize() : std::min(hopSizeToUse, window.getSize()))
    {
    }

    void reset() override
    {
        totalSamples = 0;
        onReset();
        window.clear();
        numWindows = 0;
        fill = 0;
    }

    std::int64_t getNumAccumulatedSamples() const override
    {
        return numWindows == 0 ? 0 : numWindows * hopSize + window.getSize() - hopSize;
    }

    void accumulate(const T* samples, int count) override
    {
        const int windowSize = window.getSize();
        if (windowSize == 0)
            return;
        while (count > 0)
        {
            const int n = std::min({count, hopSize, windowSize - fill});
            window.write(samples, n);
            fill += n;
            samples += n;
            count -= n;
            if (fill == windowSize)
            {
                update(window.getData(), windowSize);
                totalSamples += windowSize;
                ++numWindows;
                fill -= hopSize;
            }
        }
    }

    std::int64_t getNumWindows() const noexcept { return numWindows; }
    std::int64_t getTotalSamples() const noexcept { return totalSamples; }

protected:
    /** Receives each complete window, oldest sample first. */
    virtual void update(const T* windowSamples, int size) = 0;
    virtual void onReset() {}

private:
    std::int64_t totalSamples = 0;
    std::int64_t numWindows = 0;
    CircularBuffer<T> window;
    int hopSize;
    int fill = 0;
};

} // namespace Pyravin
