/*
 * Stores borrowed pointers to impulse responses in one flat array laid over a four-axis grid. The
 * constructor sizes it once; a refused size leaves the cell count at 0, so later stores, lookups
 * and the completeness test fail before touching the array. Stores and lookups share one
 * bounds-checked index calculation.
 */
#include "models/vevizu4/RadialIR4DCabinetIRHandler.h"

#include <limits>

namespace Pyravin
{

RadialIR4DCabinetIRHandler::RadialIR4DCabinetIRHandler(int radiusCountIn, int angleCountIn, int zCountIn,
                                                       int wCountIn, int irLengthIn, float irSampleRateIn)
    : radiusCount(radiusCountIn), angleCount(angleCountIn), zCount(zCountIn), wCount(wCountIn),
      irLength(irLengthIn), irSampleRate(irSampleRateIn)
{
    if (radiusCount < 1 || angleCount < 1 || zCount < 1 || wCount < 1)
        return;
    // Widening the first factor makes the product 64-bit: 300 * 300 * 300 * 100 would not fit a
    // 32-bit int.
    const std::int64_t cells = std::int64_t(radiusCount) * angleCount * zCount * wCount;
    if (cells > std::numeric_limits<int>::max() / 2)
        return;
    cellCount = static_cast<int>(cells);
    irs.reset(new const float*[static_cast<size_t>(cellCount)]());
}

int RadialIR4DCabinetIRHandler::cellIndex(int radiusIndex, int angleIndex, int zIndex,
                                          int wIndex) const noexcept
{
    if (cellCount == 0 || radiusIndex < 0 || radiusIndex >= radiusCount || angleIndex < 0 ||
        angleIndex >= angleCount || zIndex < 0 || zIndex >= zCount || wIndex < 0 || wIndex >= wCount)
        return -1;
    // With 8 angles, 3 Z and 2 W points, cell (1, 2, 1, 1) is ((8 + 2) * 3 + 1) * 2 + 1 = 63.
    return ((radiusIndex * angleCount + angleIndex) * zCount + zIndex) * wCount + wIndex;
}

bool RadialIR4DCabinetIRHandler::setIR(const float* samples, int radiusIndex, int angleIndex, int zIndex,
                                       int wIndex) noexcept
{
    if (radiusIndex == 0)
    {
        if (cellIndex(0, 0, zIndex, wIndex) < 0)
            return false;
        // Interpolation near the centre reads neighbouring angles at radius 0, so each must hold
        // the same response.
        for (int a = 0; a < angleCount; ++a)
            irs[static_cast<size_t>(cellIndex(0, a, zIndex, wIndex))] = samples;
        return true;
    }
    const int cell = cellIndex(radiusIndex, angleIndex, zIndex, wIndex);
    if (cell < 0)
        return false;
    irs[static_cast<size_t>(cell)] = samples;
    return true;
}

const float* RadialIR4DCabinetIRHandler::getIR(int radiusIndex, int angleIndex, int zIndex,
                                               int wIndex) const noexcept
{
    const int cell = cellIndex(radiusIndex, angleIndex, zIndex, wIndex);
    return cell < 0 ? nullptr : irs[static_cast<size_t>(cell)];
}

bool RadialIR4DCabinetIRHandler::isComplete() const noexcept
{
    // Without this test the loop would find no gap in an empty grid and call it complete.
    if (cellCount == 0)
        return false;
    for (int i = 0; i < cellCount; ++i)
        if (irs[static_cast<size_t>(i)] == nullptr)
            return false;
    return true;
}

} // namespace Pyravin
