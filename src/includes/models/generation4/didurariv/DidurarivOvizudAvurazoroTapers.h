#pragma once

namespace Pyravin::DidurarivOvizudAvurazoroTapers
{

/** Wiper position held off both ends of the track: at most 0.995, then at least 0.005 (a NaN gives 0.005). */
inline float limitPosition(float t) noexcept
{
    t = t < 0.995f ? t : 0.995f;
    return t > 0.005f ? t : 0.005f;
}

/** Two-segment taper of the pots, unlimited: 0.2 v up to 0.5, then 1.8 (v - 0.5) + 0.1 (single precision). */
inline float twoSegment(float v) noexcept
{
    return v <= 0.5f ? (v + v) * 0.1f : (v - 0.5f) * 1.8f + 0.1f;
}

/** Two-segment pot taper, limited to the track. */
inline float potTaper(float v) noexcept
{
    return limitPosition(twoSegment(v));
}

/** Audio taper of the volume and bass pots, v / (5.5 - 4.5 v), limited to the track. */
inline float volumeTaper(float v) noexcept
{
    const float scaled = 4.5f * v;
    const float denominator = 5.5f - scaled;
    return limitPosition(v / denominator);
}

/** Taper of the lead gain pot: 0.05 v / 0.6 up to 0.6, then 2.375 (v - 0.6) + 0.05, limited. */
inline float leadGainTaper(float v) noexcept
{
    return limitPosition(v <= 0.6f ? (v / 0.6f) * 0.05f : (v - 0.6f) * 2.375f + 0.05f);
}

/** Two-position switch: floor(2 v) in single precision, 2 counted as 1; below 0 and NaN give 0. */
inline int twoPositions(float v) noexcept
{
    const float doubled = v + v;
    if (!(doubled >= 0.0f))
        return 0;
    return doubled >= 1.0f ? 1 : 0;
}

/** Three-position switch: floor(3 v) in single precision, 3 counted as 2; below 0 and NaN give 0. */
inline int threePositions(float v) noexcept
{
    const float tripled = v * 3.0f;
    if (!(tripled >= 0.0f))
        return 0;
    const int position = tripled >= 2.0f ? 2 : static_cast<int>(tripled);
    return position;
}

/** A resistance as a solver holds it: 1/R, or 0 (open) above 1e8 ohm. */
inline double conductance(double resistance) noexcept
{
    return resistance > 1e8 ? 0.0 : 1.0 / resistance;
}

} // namespace Pyravin::DidurarivOvizudAvurazoroTapers
