/*
 * Turns the slider's value into a thumb rectangle and draws the cap image there. getThumbBounds
 * does the geometry afresh from the current size and value, and paint only resamples and places
 * the result. Mouse events go through SliderMouseRouting, which decides between the configuration
 * menu, the value label's editor and juce::Slider.
 */
#include "pyravin_gui_basics/controls/ImageSlider.h"

#include "pyravin_gui_basics/controls/KnobListeningValueLabel.h"
#include "pyravin_gui_basics/controls/SliderMidiAware.h"
#include "pyravin_gui_basics/controls/SliderMouseRouting.h"

ImageSlider::ImageSlider(const juce::Image& thumb, int length, juce::Slider::SliderStyle style,
                         const juce::String& name)
    : juce::Slider(name), trackLength(length), thumbImage(thumb)
{
    setSliderStyle(style);
    // A press does not make the value jump to the mouse; dragging moves it relative to where it
    // was.
    setSliderSnapsToMousePosition(false);
    initialize();
}

ImageSlider::~ImageSlider() = default;

// The style must be set before this runs, because it decides which side takes trackLength and
// which the image's own thickness.
void ImageSlider::initialize()
{
    if (getSliderStyle() == juce::Slider::LinearHorizontal)
        setSize(trackLength, thumbImage.getHeight());
    else
        setSize(thumbImage.getWidth(), trackLength);
    setRange(0.0, 1.0, 0.0);
    setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    setDoubleClickReturnValue(true, 0.5, juce::ModifierKeys::altModifier);
    setPopupMenuEnabled(false);
}

void ImageSlider::attachValueLabel(KnobListeningValueLabel* label,
                                   const Pyravin::ParameterTextToValueMapper<double>& mapper)
{
    if (label == nullptr)
        return;
    valueLabel = label;
    attachValueLabelTo(*this, *label, mapper);
}

void ImageSlider::mouseDown(const juce::MouseEvent& e)
{
    // Other modifiers may be held as well, unlike in SliderMidiAware, which compares the exact
    // flags.
    SliderMouseRouting::mouseDown(*this, *this, valueLabel, e,
                                  e.mods.isRightButtonDown() && e.mods.isCommandDown());
}

void ImageSlider::mouseDrag(const juce::MouseEvent& e)
{
    SliderMouseRouting::mouseDrag(*this, *this, e);
}

void ImageSlider::mouseUp(const juce::MouseEvent& e)
{
    SliderMouseRouting::mouseUp(*this, *this, e);
}

void ImageSlider::mouseDoubleClick(const juce::MouseEvent& e)
{
    SliderMouseRouting::mouseDoubleClick(*this, e);
}

juce::Rectangle<int> ImageSlider::getThumbBounds()
{
    // The empty rectangle makes paint draw nothing and keeps the divisions below away from a zero
    // image size.
    if (!thumbImage.isValid())
        return {};
    const int w = getWidth();
    const int h = getHeight();
    const double v = getValue();
    const double p = valueToProportionOfLength(v);
    if (getSliderStyle() == juce::Slider::LinearHorizontal)
    {
        const float k = static_cast<float>(h) / static_cast<float>(thumbImage.getHeight());
        const int t = static_cast<int>(static_cast<float>(thumbImage.getWidth()) * k);
        // The thumb travels over the length left beside it: with w = 200 and t = 10, p = 0.5 gives
        // x = 95 and p = 1 gives 190, flush with the end.
        int x = static_cast<int>(p * (w - t));
        if (x < 0)
            x = 0;
        else if (x + t > w)
            x = w - t;
        // The shift is zero at value 0.5 and opposite at the two ends. With w = 200, m runs from
        // 100 to -100, so a thumbShiftX of 0.1 moves the thumb 10 pixels inwards at both ends.
        const double m = w * (0.5 - v);
        return {static_cast<int>(static_cast<float>(thumbShiftX * m + x)),
                static_cast<int>(static_cast<float>(thumbShiftY * m)), t, h};
    }
    const float k = static_cast<float>(w) / static_cast<float>(thumbImage.getWidth());
    const int t = static_cast<int>(static_cast<float>(thumbImage.getHeight()) * k);
    // y grows downwards, so the proportion is reversed to put the maximum at the top.
    int y = static_cast<int>((1.0 - p) * (h - t));
    if (y < 0)
        y = 0;
    else if (y + t > h)
        y = h - t;
    const double m = h * (0.5 - v);
    return {static_cast<int>(static_cast<float>(thumbShiftX * m)),
            static_cast<int>(static_cast<float>(thumbShiftY * m + y)), w, t};
}

void ImageSlider::paint(juce::Graphics& g)
{
    const auto bounds = getThumbBounds();
    if (bounds.getWidth() <= 0 || bounds.getHeight() <= 0)
        return;
    // Resampling to whole pixels first leaves only a whole-pixel translation for drawing, so the
    // thumb is not interpolated a second time.
    const auto thumb =
        thumbImage.rescaled(bounds.getWidth(), bounds.getHeight(), juce::Graphics::mediumResamplingQuality);
    g.drawImageTransformed(thumb,
                           juce::AffineTransform::translation(static_cast<float>(bounds.getX()),
                                                              static_cast<float>(bounds.getY())),
                           false);
}
