#pragma once

#include "pyravin_components/parameters/GenericParameter.h"
#include "pyravin_gui_basics/controls/MidiConfigurableControl.h"

class KnobListeningValueLabel;

/** A linear fader that draws only its thumb: a cap image resampled to the fader's width (height when
    horizontal) and moved along the fader by the value; the track belongs to the view's background. Command +
    right-click opens the attached value label's editor. */
class ImageSlider : public juce::Slider, public MidiConfigurableControl
{
public:
    ImageSlider(const juce::Image& thumbImage, int trackLength, juce::Slider::SliderStyle style,
                const juce::String& name);
    ~ImageSlider() override;

    void initialize();
    void attachValueLabel(KnobListeningValueLabel* label,
                          const Pyravin::ParameterTextToValueMapper<double>& mapper);

    /** Where the thumb of the current value lands: the resampled thumb's bounds in the fader. */
    juce::Rectangle<int> getThumbBounds();

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    int trackLength;
    juce::Image thumbImage;
    double thumbShiftX = 0.0;
    double thumbShiftY = 0.0;

protected:
    KnobListeningValueLabel* valueLabel = nullptr;
};
