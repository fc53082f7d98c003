#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A level bar growing from the bottom. The value is quantised to a fixed number of steps and only a change
    of step repaints, and then only the band between the old and the new top of the column. */
class VectorVerticalMeter : public juce::Component
{
public:
    VectorVerticalMeter(const juce::Colour& levelColour, const juce::Colour& backgroundColour, int numSteps,
                        const juce::String& name);

    virtual void setValue(float level);
    double getValue() const noexcept { return value; }

    void paint(juce::Graphics& g) override;

private:
    double value = 0.0;
    juce::Colour levelColour;
    juce::Colour backgroundColour;
    juce::NormalisableRange<double> range;
};
