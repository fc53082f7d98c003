#pragma once

#include <cstdint>

namespace Pyravin
{

/** The host's transport position for the current block. Processors store and forward it; none reads it. */
struct TimeInfo
{
    double bpm = 120.0;
    int64_t timeInSamples = 0;
    double ppqPosition = 0.0;
    bool isPlaying = false;
};

} // namespace Pyravin
