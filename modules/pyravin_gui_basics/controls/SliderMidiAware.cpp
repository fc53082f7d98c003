/*
 * Sets up the kit's normalised slider and filters its mouse input before juce::Slider sees it.
 * Presses, drags and releases go through SliderMouseRouting, while wheel moves are inverted and
 * scaled here. The attached label follows the value as a slider listener.
 */
#include "pyravin_gui_basics/controls/SliderMidiAware.h"

#include "pyravin_gui_basics/controls/KnobListeningValueLabel.h"
#include "pyravin_gui_basics/controls/SliderMouseRouting.h"

// The drag and wheel sensitivities are read in the constructor, so changing them affects only
// sliders made afterwards. The modifier keys below are read at each event and so apply to existing
// sliders too.
int SliderMidiAware::defaultMouseDragSensitivity = 250;
float SliderMidiAware::defaultMouseWheelSensitivity = 1.0f;
float SliderMidiAware::defaultSensitiveMouseWheelSensitivity = 0.1f;
juce::ModifierKeys SliderMidiAware::defaultValueEditorMenuModifierKeys{
    juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::ctrlModifier};
juce::ModifierKeys SliderMidiAware::defaultSensitiveMouseWheelModifierKeys{juce::ModifierKeys::ctrlModifier};

SliderMidiAware::SliderMidiAware(juce::Slider::SliderStyle style, const juce::String& name)
    : juce::Slider(name), mouseWheelSensitivity(defaultMouseWheelSensitivity),
      sensitiveMouseWheelSensitivity(defaultSensitiveMouseWheelSensitivity)
{
    setSliderStyle(style);
    setSliderSnapsToMousePosition(false);
    setMouseDragSensitivity(defaultMouseDragSensitivity);
    // An interval of 0 leaves the value continuous.
    setRange(0.0, 1.0, 0.0);
    setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    setDoubleClickReturnValue(true, 0.5, juce::ModifierKeys::altModifier);
    setPopupMenuEnabled(false);
}

SliderMidiAware::~SliderMidiAware() = default;

void attachValueLabelTo(juce::Slider& slider, KnobListeningValueLabel& label,
                        const Pyravin::ParameterTextToValueMapper<double>& mapper)
{
    label.attachTo(&slider);
    // The mapper has to be in place before the refresh below, which formats the current value with
    // it.
    label.textMapper = mapper;
    label.sliderValueChanged(label.attachedSlider);
}

void SliderMidiAware::attachValueLabel(KnobListeningValueLabel* label,
                                       const Pyravin::ParameterTextToValueMapper<double>& mapper)
{
    // A null label leaves an earlier attachment as it is.
    if (label == nullptr)
        return;
    valueLabel = label;
    attachValueLabelTo(*this, *label, mapper);
}

void SliderMidiAware::mouseDown(const juce::MouseEvent& e)
{
    // The flags must match exactly: right button and ctrl with shift added is not the editor's
    // gesture.
    SliderMouseRouting::mouseDown(*this, *this, valueLabel, e,
                                  e.mods.getRawFlags() == defaultValueEditorMenuModifierKeys.getRawFlags());
}

void SliderMidiAware::mouseDrag(const juce::MouseEvent& e)
{
    SliderMouseRouting::mouseDrag(*this, *this, e);
}

void SliderMidiAware::mouseUp(const juce::MouseEvent& e)
{
    SliderMouseRouting::mouseUp(*this, *this, e);
}

void SliderMidiAware::mouseDoubleClick(const juce::MouseEvent& e)
{
    SliderMouseRouting::mouseDoubleClick(*this, e);
}

void SliderMidiAware::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto scaled = wheel;
    if (invertHorizontalWheel)
        scaled.deltaX = -scaled.deltaX;
    if (invertVerticalWheel)
        scaled.deltaY = -scaled.deltaY;
    // Also an exact match, so ctrl with a mouse button or another modifier held gives the normal
    // step.
    const bool fine = e.mods.getRawFlags() == defaultSensitiveMouseWheelModifierKeys.getRawFlags();
    // With the default sensitivities a deltaY of 0.2 stays 0.2, or becomes 0.02 in fine mode.
    // deltaX is not scaled.
    scaled.deltaY *= fine ? sensitiveMouseWheelSensitivity : mouseWheelSensitivity;
    juce::Slider::mouseWheelMove(e, scaled);
}
