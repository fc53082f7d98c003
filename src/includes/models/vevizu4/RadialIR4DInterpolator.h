#pragma once

#include "models/vevizu4/RadialIR4DCabinetIRHandler.h"

namespace Pyravin
{

/** Turns a microphone position into the 16 grid corners that enclose it and their weights, and mixes the
    corner responses: quadrilinear interpolation over radius, direction (which wraps), Z and W.

    The position is a point in a square area (X to the right, Y downwards) plus Z and W in 0..1. The point is
    mapped to u, v in -1..1 (v up), then to polar coordinates: radius = min(|(u, v)|, 1), so the corners of
    the square count as the edge, and angle = atan2(v, u) / 2pi in [0, 1). Corner k takes the high index of
    the radial axis when bit 0 of k is set, of the angular axis for bit 1, of Z for bit 2 and of W for bit 3.
    Single precision throughout, as the grid's responses were mixed when the cabinets were voiced.

    Coordinates outside their range are clamped (a NaN counts as 0); an axis with a single point uses it with
    full weight. */
class RadialIR4DInterpolator
{
public:
    enum Axis
    {
        radialAxis = 0,
        angularAxis = 1,
        zAxis = 2,
        wAxis = 3
    };

    /** Finds the corners and weights of a position on a grid's axes. */
    void locate(const RadialIR4DCabinetIRHandler& grid, float positionX, float positionY, float z, float w,
                float areaSize, float originX, float originY) noexcept;

    /** out[i] = weight 0 * corner 0 [i] + ... + weight 15 * corner 15 [i] for the grid's irLength samples,
       added from corner 0 up. Corners without a response (a grid that was not filled) add nothing. */
    void mix(const RadialIR4DCabinetIRHandler& grid, float* out) const noexcept;

    float getRadius() const noexcept { return radius; }
    float getAngle() const noexcept { return angle; }
    int getLow(Axis axis) const noexcept { return low[axis]; }
    int getHigh(Axis axis) const noexcept { return high[axis]; }
    float getWeight(int corner) const noexcept { return weights[corner]; }

private:
    float radius = 0.0f;
    float angle = 0.0f;
    int low[4] = {};
    int high[4] = {};
    float weights[16] = {};
};

} // namespace Pyravin
