/*
 * Blends neighbouring impulse responses of a grid into one for a given microphone position.
 * Locating reduces each axis to two indices and a fraction, then multiplies the fractions into 16
 * stored weights; mixing reads those indices and weights back. Locate must therefore run first, on
 * the same grid, and again after a change of position or grid.
 */
#include "models/vevizu4/RadialIR4DInterpolator.h"

#include <algorithm>
#include <cmath>

namespace Pyravin
{

namespace
{
constexpr float twoPi = 6.2831855f;

float clampUnit(float x) noexcept
{
    return x >= 0.0f ? std::min(x, 1.0f) : 0.0f; // NaN fails the comparison: 0
}

/** Fraction of x between the low grid point and the next, step apart; clamped, NaN gives 1. */
float fractionOf(float x, int lowIndex, float step) noexcept
{
    float f = (x - static_cast<float>(lowIndex) * step) / step;
    // Tested before the clamps, since std::min and std::max would pass this NaN through.
    if (std::isnan(f))
        return 1.0f;
    f = std::min(f, 1.0f);
    return std::max(f, 0.0f);
}

/** Low and high index and fraction on an axis of count points from 0 to 1. */
void locateOnAxis(float x, int count, int& low, int& high, float& fraction) noexcept
{
    const int m = count - 1;
    if (m < 1)
    {
        low = high = 0;
        fraction = 0.0f;
        return;
    }
    // At x = 1 with 5 points, t is 4 and low steps back to 3, so high stays on the axis and the
    // fraction becomes 1.
    const int t = static_cast<int>(static_cast<float>(m) * x);
    low = t >= m ? t - 1 : t;
    high = low + 1;
    fraction = fractionOf(x, low, 1.0f / static_cast<float>(m));
}
} // namespace

void RadialIR4DInterpolator::locate(const RadialIR4DCabinetIRHandler& grid, float positionX, float positionY,
                                    float z, float w, float areaSize, float originX, float originY) noexcept
{
    float u = ((positionX - originX) / areaSize - 0.5f) * 2.0f;
    float v = ((positionY - originY) / areaSize - 0.5f) * -2.0f;
    // A zero area size divides by zero; the position then counts as the centre.
    if (!std::isfinite(u) || !std::isfinite(v))
        u = v = 0.0f;
    radius = std::min(std::sqrt(v * v + u * u), 1.0f);
    float theta = std::atan2(v, u);
    // atan2 gives -pi to pi; a quarter turn below zero becomes 0.75 of a turn.
    if (theta < 0.0f)
        theta += twoPi;
    angle = theta / twoPi;

    float fraction[4];
    locateOnAxis(radius, grid.radiusCount, low[radialAxis], high[radialAxis], fraction[radialAxis]);
    locateOnAxis(clampUnit(z), grid.zCount, low[zAxis], high[zAxis], fraction[zAxis]);
    locateOnAxis(clampUnit(w), grid.wCount, low[wAxis], high[wAxis], fraction[wAxis]);

    const int n = std::max(grid.angleCount, 1);
    // The angular axis is a circle, so n points lie 1/n apart and the last is followed by index 0.
    // With n = 8, angle 0.9375 gives low 7, high 0 and fraction 0.5.
    const int t = static_cast<int>(static_cast<float>(n) * angle);
    low[angularAxis] = t >= n ? t - 1 : t;
    high[angularAxis] = low[angularAxis] == n - 1 ? 0 : low[angularAxis] + 1;
    fraction[angularAxis] = n == 1 ? 0.0f : fractionOf(angle, low[angularAxis], 1.0f / static_cast<float>(n));

    // Each axis contributes f or 1 - f, so the 16 weights sum to 1 up to rounding.
    for (int k = 0; k < 16; ++k)
    {
        const float fr = (k & 1) != 0 ? fraction[radialAxis] : 1.0f - fraction[radialAxis];
        const float fa = (k & 2) != 0 ? fraction[angularAxis] : 1.0f - fraction[angularAxis];
        const float fz = (k & 4) != 0 ? fraction[zAxis] : 1.0f - fraction[zAxis];
        const float fw = (k & 8) != 0 ? fraction[wAxis] : 1.0f - fraction[wAxis];
        weights[k] = fr * fa * fz * fw;
    }
}

void RadialIR4DInterpolator::mix(const RadialIR4DCabinetIRHandler& grid, float* out) const noexcept
{
    const int length = grid.irLength;
    std::fill(out, out + length, 0.0f);
    for (int k = 0; k < 16; ++k)
    {
        const float* corner =
            grid.getIR((k & 1) != 0 ? high[radialAxis] : low[radialAxis],
                       (k & 2) != 0 ? high[angularAxis] : low[angularAxis],
                       (k & 4) != 0 ? high[zAxis] : low[zAxis], (k & 8) != 0 ? high[wAxis] : low[wAxis]);
        const float weight = weights[k];
        // The other weights are not rescaled when a corner is empty, so the mix loses that
        // corner's share.
        if (corner == nullptr || weight == 0.0f)
            continue;
        for (int i = 0; i < length; ++i)
            out[i] += weight * corner[i];
    }
}

} // namespace Pyravin
