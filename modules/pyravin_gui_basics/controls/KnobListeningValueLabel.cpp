/*
 * Mirrors a slider's value as text and turns typed text back into a slider value. Slider callbacks
 * format the position through textMapper; an edit starts in createEditorComponent, and only Return
 * writes to the slider. Each way of ending an edit hides the label again unless fixedVisibility is
 * set.
 */
#include "pyravin_gui_basics/controls/KnobListeningValueLabel.h"

#include "pyravin_core/text/JuceStringBridge.h"

KnobListeningValueLabel::KnobListeningValueLabel(juce::Slider* slider)
    : juce::Label({}, {}), attachedSlider(slider), textMapper(0.0, 1.0, Pyravin::ScaleType::Linear, 2, "")
{
    setJustificationType(juce::Justification::centred);
    setColour(juce::Label::backgroundColourId, findColour(juce::Slider::textBoxBackgroundColourId));
    setColour(juce::Label::outlineColourId, findColour(juce::Slider::textBoxOutlineColourId));
    setColour(juce::Label::textColourId, findColour(juce::Slider::textBoxTextColourId));
    setSize(60, 24);
    setMinimumHorizontalScale(0.5f);
    setEditable(true, false, false);
    attachTo(slider);
    onEditorHide = [this]
    {
        if (!fixedVisibility)
            setVisible(false);
    };
}

void KnobListeningValueLabel::attachTo(juce::Slider* slider)
{
    // listenedSlider becomes null when its slider is deleted, so the listener is removed only from
    // a slider that still exists.
    if (listenedSlider != nullptr)
        listenedSlider->removeListener(this);
    attachedSlider = slider;
    listenedSlider = slider;
    if (slider != nullptr)
        slider->addListener(this);
}

KnobListeningValueLabel::~KnobListeningValueLabel()
{
    if (listenedSlider != nullptr)
        listenedSlider->removeListener(this);
}

void KnobListeningValueLabel::synchronizeValue()
{
    // Setting a juce::Label's text closes its open editor, which would throw away what the user is
    // typing.
    if (attachedSlider != nullptr && !isBeingEdited())
        sliderValueChanged(attachedSlider);
}

void KnobListeningValueLabel::sliderValueChanged(juce::Slider* slider)
{
    const double position = Widgets::toNormalizedValue<double>(*slider);
    setText(textMapper.getFullTextValueFor(position).toJuceString(), juce::dontSendNotification);
}

void KnobListeningValueLabel::sliderDragStarted(juce::Slider* slider)
{
    if (!fixedVisibility)
        setVisible(true);
    sliderValueChanged(slider);
}

void KnobListeningValueLabel::sliderDragEnded(juce::Slider*)
{
    if (!fixedVisibility)
        setVisible(false);
}

juce::TextEditor* KnobListeningValueLabel::createEditorComponent()
{
    if (attachedSlider != nullptr)
    {
        const double position = Widgets::toNormalizedValue<double>(*attachedSlider);
        // juce::Label fills the new editor from its own text after this method returns, so the
        // text to edit has to be put into the label first.
        setText(textMapper.getValueAsStringFor(position).toJuceString(), juce::dontSendNotification);
    }
    auto* editor = juce::Label::createEditorComponent();
    editor->setJustification(juce::Justification::centred);
    return editor;
}

void KnobListeningValueLabel::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    // The text is copied first because hideEditor destroys the editor.
    const juce::String text = editor.getText();
    if (attachedSlider != nullptr && text.isNotEmpty())
    {
        double position = -1.0;
        // A decimal comma is accepted: "0,5" is parsed as "0.5".
        if (textMapper.getNormalizedValueFromString(Pyravin::String(text.replaceCharacter(',', '.')),
                                                    position))
        {
            const auto minimum = static_cast<float>(attachedSlider->getMinimum());
            const auto maximum = static_cast<float>(attachedSlider->getMaximum());
            // This is the linear inverse of toNormalizedValue: in a range of -20 to 20, position
            // 0.75 gives 10.
            const float value = minimum + (maximum - minimum) * static_cast<float>(position);
            // If the value changes, the synchronous notification runs sliderValueChanged before
            // this returns, which restores the full text.
            attachedSlider->setValue(static_cast<double>(value), juce::sendNotificationSync);
        }
    }
    // Passing true discards the editor's contents, so the raw typed text never becomes the label's
    // text.
    hideEditor(true);
    if (!fixedVisibility)
        setVisible(false);
}

void KnobListeningValueLabel::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    hideEditor(true);
    if (!fixedVisibility)
        setVisible(false);
}

// Losing the focus cancels the edit just as Escape does.
void KnobListeningValueLabel::textEditorFocusLost(juce::TextEditor&)
{
    hideEditor(true);
    if (!fixedVisibility)
        setVisible(false);
}
