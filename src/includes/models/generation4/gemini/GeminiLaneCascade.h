#pragma once

#include "models/generation4/gemini/GeminiLaneOperations.h"

namespace Pyravin
{

/**
    The lane cascade of a four-lane Gemini core whose lanes are consecutive valve stages: after each
    sample, lane k + 1's next input becomes lane k's output rounded to single precision, for the lanes
    before lastLane; lastLane's output (double precision) is the channel's. Each link delays by one sample.
*/
template <class FourLaneCore>
double cascadeLanes(FourLaneCore& core, int lastLane) noexcept
{
    for (int lane = 0; lane < lastLane; ++lane)
        core.laneInputs.set(lane + 1, GeminiLaneOperations::roundedToFloat(core.laneOutput(lane)));
    return core.laneOutput(lastLane);
}

} // namespace Pyravin
