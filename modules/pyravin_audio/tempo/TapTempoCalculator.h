#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace Pyravin
{

/**
 * Tempo from tapped beats: the mean interval over the last numTaps taps, accepted only when every
 * interval between neighbouring taps is positive and at most maxIntervalMillis. Taps are stamped with
 * a monotonic clock, so that clock adjustments cannot produce a false tempo.
 */
class TapTempoCalculator
{
public:
    TapTempoCalculator(int numTapsToUse, std::int64_t maxIntervalMillisToUse, double minBpmToUse,
                       double maxBpmToUse)
        : numTaps(std::max(2, numTapsToUse)), maxIntervalMillis(maxIntervalMillisToUse), minBpm(minBpmToUse),
          maxBpm(maxBpmToUse), taps(static_cast<std::size_t>(numTaps), 0)
    {
    }

    /** A tap now, on the monotonic clock. */
    bool tap() { return tapAsync(nowMillis()); }

    /**
     * A tap at timeMillis. Answers true and updates the tap interval when the history now holds
     * numTaps taps with acceptable intervals; otherwise the previous interval holds.
     */
    bool tapAsync(std::int64_t timeMillis)
    {
        std::rotate(taps.rbegin(), taps.rbegin() + 1, taps.rend());
        taps[0] = timeMillis;

        std::int64_t sum = 0;
        for (int i = 0; i + 1 < numTaps; ++i)
        {
            const std::int64_t interval =
                taps[static_cast<std::size_t>(i)] - taps[static_cast<std::size_t>(i + 1)];
            if (interval <= 0 || interval > maxIntervalMillis)
                return false;
            sum += interval;
        }
        tapRateMillis = static_cast<double>(sum) / (numTaps - 1);
        return true;
    }

    double getTapRateMillis() const noexcept { return tapRateMillis; }

    /** 60000 / interval bounded to [minBpm, maxBpm]; minBpm before the first accepted tap. */
    double getBpm() const noexcept
    {
        const double bpm = 60000.0 / tapRateMillis;
        return bpm > minBpm ? std::min(bpm, maxBpm) : minBpm;
    }

    static std::int64_t nowMillis()
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

private:
    int numTaps;
    std::int64_t maxIntervalMillis;
    double minBpm;
    double maxBpm;
    std::vector<std::int64_t> taps; // newest first
    double tapRateMillis = -1.0;
};

} // namespace Pyravin
