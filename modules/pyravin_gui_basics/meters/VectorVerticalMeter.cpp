/*
 * Draws a level as two stacked rectangles. setValue snaps the level to the step grid and
 * invalidates just the rows that change, and paint then fills the area from the stored value.
 */
#include "pyravin_gui_basics/meters/VectorVerticalMeter.h"

#include <cmath>

VectorVerticalMeter::VectorVerticalMeter(const juce::Colour& level, const juce::Colour& background,
                                         int numSteps, const juce::String& name)
    : juce::Component(name), levelColour(level), backgroundColour(background),
      range(0.0, 1.0, 1.0 / static_cast<double>(numSteps))
{
    // Paint covers the area with these two colours alone, so the component is opaque exactly when
    // both have full alpha.
    setOpaque(level.getAlpha() == 255 && background.getAlpha() == 255);
}

void VectorVerticalMeter::setValue(float level)
{
    const double v = range.snapToLegalValue(static_cast<double>(level));
    if (v == value)
        return;
    const double old = value;
    value = v;
    const double height = getHeight();
    // The band reaches half a pixel beyond both levels to cover a partly filled edge row. At
    // height 100, going from 0.25 to 0.5 gives 49.5 to 75.5, repainted as 26 rows from row 50.
    const double top = (1.0 - juce::jmax(old, v)) * height - 0.5;
    const double bandHeight = juce::jmax(0.0, std::abs(v - old) * height + 1.0);
    const auto y = static_cast<int>(std::nearbyint(top));
    const auto bottom = static_cast<int>(std::nearbyint(top + bandHeight));
    repaint(0, y, getWidth(), bottom - y);
}

void VectorVerticalMeter::paint(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    if (value <= 0.0)
    {
        g.fillAll(backgroundColour);
        return;
    }
    if (value >= 1.0)
    {
        g.fillAll(levelColour);
        return;
    }
    const auto top = static_cast<float>((1.0 - value) * h);
    g.setColour(backgroundColour);
    g.fillRect(0.0f, 0.0f, w, top);
    g.setColour(levelColour);
    g.fillRect(0.0f, top, w, static_cast<float>(value * h));
}
