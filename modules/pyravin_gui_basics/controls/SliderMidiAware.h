#pragma once

#include "pyravin_components/parameters/GenericParameter.h"
#include "pyravin_gui_basics/controls/MidiConfigurableControl.h"

class KnobListeningValueLabel;

/** The kit's slider: range 0 to 1 (a normalised parameter value), 250 pixels of drag for the whole range,
    double-click or alt-click back to 0.5, the configuration menu with MIDI learn, ctrl + right-click opens
    the attached value label's editor, and a fine mouse-wheel step while ctrl alone is held. */
class SliderMidiAware : public juce::Slider, public MidiConfigurableControl
{
public:
    static int defaultMouseDragSensitivity;
    static float defaultMouseWheelSensitivity;
    static float defaultSensitiveMouseWheelSensitivity;
    static juce::ModifierKeys defaultValueEditorMenuModifierKeys;
    static juce::ModifierKeys defaultSensitiveMouseWheelModifierKeys;

    SliderMidiAware(juce::Slider::SliderStyle style, const juce::String& name);
    ~SliderMidiAware() override;

    /** Connects the label (not owned) to this slider alone and hands it a copy of the text mapper. */
    void attachValueLabel(KnobListeningValueLabel* label,
                          const Pyravin::ParameterTextToValueMapper<double>& mapper);
    KnobListeningValueLabel* getValueLabel() const noexcept { return valueLabel; }

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    float mouseWheelSensitivity;
    float sensitiveMouseWheelSensitivity;
    bool invertHorizontalWheel = false;
    bool invertVerticalWheel = false;

protected:
    KnobListeningValueLabel* valueLabel = nullptr;
};

/** Connects a value label to a slider-like control: the label listens to that slider alone, takes a copy of
    the mapper and shows the current value at once. Shared by the kit's sliders and faders. */
void attachValueLabelTo(juce::Slider& slider, KnobListeningValueLabel& label,
                        const Pyravin::ParameterTextToValueMapper<double>& mapper);
