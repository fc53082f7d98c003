#pragma once

// Shapes the look-and-feel's drawing shares: a widget's corner radius and its outline one pixel in.

#include "graphics/look_and_feel/KavaroLookAndFeel.h"

namespace KavaroLookAndFeelShapes
{
inline float cornerOf(const juce::Component& c)
{
    return KavaroLookAndFeelImpl::getCornerSizeFor(c.getWidth(), c.getHeight());
}

inline juce::Rectangle<float> insetByOne(const juce::Component& c)
{
    return {1.0f, 1.0f, static_cast<float>(juce::jmax(0, c.getWidth() - 2)),
            static_cast<float>(juce::jmax(0, c.getHeight() - 2))};
}
} // namespace KavaroLookAndFeelShapes
