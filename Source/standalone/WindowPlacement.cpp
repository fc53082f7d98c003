/*
 * Picks the usable area that shares the most pixels with the window, then clamps the window's
 * position into it.
 */
#include "standalone/WindowPlacement.h"

#include <algorithm>

namespace WindowPlacement
{

juce::Rectangle<int> keepOnDisplays(juce::Rectangle<int> bounds,
                                    const juce::Array<juce::Rectangle<int>>& usableAreas)
{
    if (usableAreas.isEmpty())
        return bounds;
    juce::Rectangle<int> area = usableAreas.getFirst();
    int64_t largestOverlap = 0;
    for (const auto& candidate : usableAreas)
    {
        const auto overlap = bounds.getIntersection(candidate);
        const int64_t size = static_cast<int64_t>(overlap.getWidth()) * overlap.getHeight();
        // Strictly greater: a tie keeps the earlier display, no overlap the first.
        if (size > largestOverlap)
        {
            largestOverlap = size;
            area = candidate;
        }
    }
    // The outer max lets the left edge win: in an area 0 to 1920, x 1500 becomes 1120 at width
    // 800, but 0 at width 2000.
    const int x = std::max(area.getX(), std::min(bounds.getX(), area.getRight() - bounds.getWidth()));
    const int y = std::max(area.getY(), std::min(bounds.getY(), area.getBottom() - bounds.getHeight()));
    return bounds.withPosition(x, y);
}

} // namespace WindowPlacement
