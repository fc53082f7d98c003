#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The tuner's deviation display: a dot moving along a horizontal track with a fixed ring in the middle;
    0.5 is in tune. The position is quantised and only a change of step repaints. */
class VectorSimpleTunerMeterV2 : public juce::Component
{
public:
    VectorSimpleTunerMeterV2(const juce::Colour& indicatorColour, int numSteps, const juce::String& name);

    void setValue(float position);
    float getValue() const noexcept { return value; }
    void setOutlineColour(const juce::Colour& colour) { outlineColour = colour; }
    void setBackgroundColour(const juce::Colour& colour) { backgroundColour = colour; }

    /** Left edge of the dot for the current value, and whether it shows the in-tune colour. */
    float getDotLeft() const;
    bool isInTune() const;

    void paint(juce::Graphics& g) override;

private:
    float value = 0.0f;
    juce::Colour indicatorColour;
    juce::Colour inTuneColour = juce::Colours::limegreen;
    juce::Colour outlineColour = juce::Colours::white;
    juce::Colour backgroundColour = juce::Colours::black;
    juce::NormalisableRange<float> range;
};
