#pragma once

#include <cstdint>
#include <memory>

namespace Pyravin
{

/** The grid of a built-in cabinet: impulse responses measured at microphone placements on four axes,
    radius (centre to the edge of the microphone area), direction about the centre (a full turn), distance Z
    and angle W (both 0..1), with the render settings that turn a placement into a delay and a gain.

    Cell (ir, ia, iz, iw) is irs[((ir * angleCount + ia) * zCount + iz) * wCount + iw]: W varies fastest.
    The handler owns its pointer array, not the samples: whoever fills it keeps them alive as long as the
    handler. A handler is not changed once a processor uses it. */
class RadialIR4DCabinetIRHandler
{
public:
    /** Creates the cells, all empty; with a count below 1 or more cells than an int can index there are
        none. */
    RadialIR4DCabinetIRHandler(int radiusCount, int angleCount, int zCount, int wCount, int irLength,
                               float irSampleRate);
    virtual ~RadialIR4DCabinetIRHandler() = default;

    RadialIR4DCabinetIRHandler(const RadialIR4DCabinetIRHandler&) = delete;
    RadialIR4DCabinetIRHandler& operator=(const RadialIR4DCabinetIRHandler&) = delete;

    /** Stores the response of a cell. At the centre (radius index 0) there is one response whatever the
        direction: it is stored for every angle index and the angle index given is not used. Returns false and
        stores nothing when an index lies outside its count. */
    bool setIR(const float* samples, int radiusIndex, int angleIndex, int zIndex, int wIndex) noexcept;

    /** The response of a cell; null when it is empty or an index lies outside its count. */
    const float* getIR(int radiusIndex, int angleIndex, int zIndex, int wIndex) const noexcept;

    int getCellCount() const noexcept { return cellCount; }

    /** Whether every cell holds a response. */
    bool isComplete() const noexcept;

    const int radiusCount;
    const int angleCount;
    const int zCount;
    const int wCount;
    const int irLength;
    const float irSampleRate;

    // Render settings.
    bool sdd = false;        // distance delay on
    float zmin = 0.0f;       // microphone distance in metres at Z = 0
    float zmax = 0.0f;       // and at Z = 1
    float rgl = 0.0f;        // gain slope in dB per unit of radius
    float zgl = 0.0f;        // of Z
    float wgl = 0.0f;        // of W
    float gainOffset = 0.0f; // constant gain in dB

private:
    int cellIndex(int radiusIndex, int angleIndex, int zIndex, int wIndex) const noexcept;

    int cellCount = 0;
    std::unique_ptr<const float*[]> irs;
};

} // namespace Pyravin
