#pragma once

namespace Pyravin::VudaveDuzederTapers
{

/** Wiper position held off both ends of the track: at most 0.995, then at least 0.005, in single
    precision (a NaN ends at 0.995). */
inline float limitPosition(float t) noexcept
{
    t = t < 0.995f ? t : 0.995f;
    return t > 0.005f ? t : 0.005f;
}

/** A control value held to 0 to 1 (a NaN ends at 1): the networks' pots have no travel beyond their ends. */
inline float unitInterval(float v) noexcept
{
    v = v < 1.0f ? v : 1.0f;
    return v > 0.0f ? v : 0.0f;
}

/** Two-segment taper through (0, 0), (0.5, 0.1) and (1, 1), unlimited. */
inline float bassTaper(float p) noexcept
{
    return p <= 0.5f ? (p + p) * 0.1f : (p - 0.5f) * 1.8f + 0.1f;
}

/** Taper of the presence and deep pots: linear to 0.9 at the middle, then to 1 at the end, unlimited. */
inline float feedbackPotTaper(float v) noexcept
{
    return v <= 0.5f ? (v + v) * 0.9f : 0.9f + (v - 0.5f) * (1.0f - 0.9f) / 0.5f;
}

/** Audio taper of the master pots, v / (5.5 - 4.5 v), limited to the track. */
inline float masterTaper(float v) noexcept
{
    return limitPosition(v / (5.5f - 4.5f * v));
}

} // namespace Pyravin::VudaveDuzederTapers
