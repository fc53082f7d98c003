#include "graphics/modules/ParameterAttachment.h"

ParameterAttachment::ParameterAttachment(Target& owner, juce::Slider& control, int index)
    : target(owner), slider(&control), parameter(index)
{
    slider->addListener(this);
}

ParameterAttachment::ParameterAttachment(Target& owner, juce::Button& control, int index)
    : target(owner), button(&control), parameter(index)
{
    button->addListener(this);
}

ParameterAttachment::~ParameterAttachment()
{
    if (slider != nullptr)
        slider->removeListener(this);
    if (button != nullptr)
        button->removeListener(this);
}

bool ParameterAttachment::isAttachedTo(const juce::Component& control) const noexcept
{
    return &control == slider || &control == button;
}

void ParameterAttachment::takeDefinition(const Pyravin::ProgrammableComponent& processor)
{
    if (parameter < 0 || parameter >= processor.getNumParameters())
        return;
    const juce::String title = target.getParameterTitle(parameter);
    if (button != nullptr)
    {
        button->setTitle(title);
        return;
    }
    if (slider == nullptr)
        return;
    const double value =
        slider->getMinimum() + (slider->getMaximum() - slider->getMinimum()) *
                                   static_cast<double>(processor.getParameterDefaultValue(parameter));
    slider->setDoubleClickReturnValue(true, value, juce::ModifierKeys::altModifier);
    slider->setTitle(title);
}

void ParameterAttachment::refresh()
{
    if (button != nullptr)
    {
        const bool on = target.getParameterValue(parameter) >= 0.5f;
        if (button->getToggleState() != on)
            button->setToggleState(on, juce::dontSendNotification);
        return;
    }
    if (slider == nullptr)
        return;
    const auto value = static_cast<double>(target.getParameterValue(parameter));
    if (value == shown.parameter && slider->getValue() == shown.control &&
        slider->getMinimum() == shown.minimum && slider->getMaximum() == shown.maximum)
        return;
    slider->setValue(value, juce::dontSendNotification);
    shown = {value, slider->getValue(), slider->getMinimum(), slider->getMaximum()};
}

void ParameterAttachment::sliderValueChanged(juce::Slider*)
{
    change(static_cast<float>(slider->getValue()));
}

void ParameterAttachment::sliderDragStarted(juce::Slider*)
{
    dragging = true;
}

void ParameterAttachment::sliderDragEnded(juce::Slider*)
{
    dragging = false;
    if (gestureOpen)
        target.endGesture(parameter);
    gestureOpen = false;
}

void ParameterAttachment::buttonClicked(juce::Button*)
{
    change(button->getToggleState() ? 1.0f : 0.0f);
}

void ParameterAttachment::change(float value)
{
    if (value == target.getParameterValue(parameter) || !target.acceptsParameterValue(parameter, value))
        return;
    if (!gestureOpen)
        target.beginGesture(parameter);
    gestureOpen = true;
    target.setParameter(parameter, value);
    if (!dragging)
    {
        target.endGesture(parameter);
        gestureOpen = false;
    }
}
