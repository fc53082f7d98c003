/*
 * Shows a quantised position as a dot on a track. setValue snaps the input to the step grid and
 * asks for a repaint, and paint takes the dot's place from getDotLeft and its colour from
 * isInTune, both worked out from the stored value.
 */
#include "pyravin_gui_basics/meters/VectorSimpleTunerMeterV2.h"

VectorSimpleTunerMeterV2::VectorSimpleTunerMeterV2(const juce::Colour& indicator, int numSteps,
                                                   const juce::String& name)
    : juce::Component(name), indicatorColour(indicator),
      range(0.0f, 1.0f, 1.0f / static_cast<float>(numSteps))
{
    setOpaque(false);
}

void VectorSimpleTunerMeterV2::setValue(float position)
{
    const float v = range.snapToLegalValue(position);
    if (v == value)
        return;
    value = v;
    repaint();
}

float VectorSimpleTunerMeterV2::getDotLeft() const
{
    const auto w = static_cast<float>(getWidth());
    const auto r = 0.95f * static_cast<float>(getHeight()) / 2.0f;
    const auto margin = static_cast<float>(getHeight() / 2);
    // The clamp keeps the whole dot on the track: at 200 by 20, value 0 puts the centre at 10 and
    // the left edge at 0.5.
    const float centre = juce::jmax(margin, juce::jmin(w * value, w - margin));
    return centre - r;
}

bool VectorSimpleTunerMeterV2::isInTune() const
{
    const auto d = 0.95f * static_cast<float>(getHeight());
    const float ringLeft = static_cast<float>(getWidth()) / 2.0f - d / 2.0f;
    const double v = value;
    // Dot and ring must overlap and the value must lie strictly inside 0.45 to 0.55. At 200 by 20,
    // 0.54 gives edges 98.5 and 90.5, 8 apart against a diameter of 19.
    return d > 0.0f && std::abs(getDotLeft() - ringLeft) < d && v > 0.45 && v < 0.55;
}

void VectorSimpleTunerMeterV2::paint(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    g.setColour(backgroundColour);
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, h);
    g.setColour(outlineColour);
    g.drawRect(0.0f, 0.0f, w, h, 1.0f);
    const float d = 0.95f * h;
    const float top = h / 2.0f - d / 2.0f;
    g.setColour(isInTune() ? inTuneColour : indicatorColour);
    g.fillEllipse(getDotLeft(), top, d, d);
    g.setColour(juce::Colours::white);
    g.drawEllipse(w / 2.0f - d / 2.0f, top, d, d, 1.0f);
}
