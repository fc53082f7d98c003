#pragma once

#include "pyravin_components/parameters/GenericParameter.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The small text field of a knob or fader: shown while the control is dragged, it gives the value with its
    unit through a text mapper, and as an editor it parses typed text back onto the control. It reads and sets
    only the slider, whose own listeners carry the value on. */
class KnobListeningValueLabel : public juce::Label, public juce::Slider::Listener
{
public:
    explicit KnobListeningValueLabel(juce::Slider* slider = nullptr);
    ~KnobListeningValueLabel() override;

    /** Listens to the given slider (and no longer to the one before) and reads and sets its value. */
    void attachTo(juce::Slider* slider);

    /** Refreshes the text from the attached slider unless the editor is open. */
    void synchronizeValue();

    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragStarted(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;

    juce::Slider* attachedSlider = nullptr;
    /** Set: the label neither shows nor hides itself with drags and edits; its owner decides. */
    bool fixedVisibility = false;
    Pyravin::ParameterTextToValueMapper<double> textMapper;

protected:
    juce::TextEditor* createEditorComponent() override;
    void textEditorTextChanged(juce::TextEditor&) override {}
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

private:
    /** The slider this label listens to, so that a label that goes first (a member declared after its knob)
        leaves no listener behind for the knob's last drag notification. */
    juce::Component::SafePointer<juce::Slider> listenedSlider;
};

namespace Widgets
{
/** The slider's value as a position 0..1, linear in its range whatever its skew or interval. */
template <typename T>
T toNormalizedValue(const juce::Slider& slider)
{
    const juce::NormalisableRange<T> range(static_cast<T>(slider.getMinimum()),
                                           static_cast<T>(slider.getMaximum()));
    return juce::jlimit(T(0), T(1), range.convertTo0to1(static_cast<T>(slider.getValue())));
}
} // namespace Widgets
