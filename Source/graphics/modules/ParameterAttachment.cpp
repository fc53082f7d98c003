/*
 * Carries changes both ways between a control and a parameter. Outward, a listener callback turns
 * the control's state into a parameter value, change drops it if it is already held or refused,
 * and ParameterGestures writes it inside a gesture. Inward, refresh sets the control without
 * notification, so that a shown value does not come back as a change. HostParameterTarget and
 * HostParameterBindings put the same path in front of a juce::AudioProcessor's parameters.
 */
#include "graphics/modules/ParameterAttachment.h"

#include <algorithm>

ParameterAttachment::ParameterAttachment(Target& owner, juce::Slider& control, int index,
                                         SliderScale sliderScale)
    : target(owner), slider(&control), parameter(index), scale(sliderScale)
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
    // The default is a proportion of the slider's travel: with a range of -12 to 12, a default of
    // 0.25 gives -12 + 24 x 0.25 = -6.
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
    // The shown fields start as NaN, which equals nothing, so the first call sets the slider.
    // Later, a slider moved to a value the target refused no longer matches shown.control and is
    // put back.
    if (value == shown.parameter && slider->getValue() == shown.control &&
        slider->getMinimum() == shown.minimum && slider->getMaximum() == shown.maximum)
        return;
    slider->setValue(value, juce::dontSendNotification);
    // The slider's own reading is kept, not the value given: with a step of 0.1, 0.37 would read
    // back as 0.4, and comparing against 0.37 would set the slider again at every call.
    shown = {value, slider->getValue(), slider->getMinimum(), slider->getMaximum()};
}

void ParameterAttachment::sliderValueChanged(juce::Slider*)
{
    const auto value = static_cast<float>(slider->getValue());
    if (scale == SliderScale::asIs)
    {
        change(value);
        return;
    }
    // A range of 20 to 220 turns a reading of 70 into (70 - 20) / 200 = 0.25.
    const juce::NormalisableRange<float> range(static_cast<float>(slider->getMinimum()),
                                               static_cast<float>(slider->getMaximum()));
    change(juce::jlimit(0.0f, 1.0f, range.convertTo0to1(value)));
}

void ParameterAttachment::sliderDragStarted(juce::Slider*)
{
    dragging = true;
}

void ParameterAttachment::sliderDragEnded(juce::Slider*)
{
    dragging = false;
    gestures.endAll();
}

void ParameterAttachment::buttonClicked(juce::Button*)
{
    change(button->getToggleState() ? 1.0f : 0.0f);
}

void ParameterAttachment::change(float value)
{
    if (value == target.getParameterValue(parameter) || !target.acceptsParameterValue(parameter, value))
        return;
    gestures.write(parameter, value, dragging);
}

void ParameterGestures::write(int parameter, float value, bool held)
{
    if (std::find(open.begin(), open.end(), parameter) == open.end())
    {
        if (target.getParameterValue(parameter) == value)
            return;
        target.beginGesture(parameter);
        // Inserted in sorted place, so endAll closes in ascending order: 5 joining 2 and 7 gives
        // 2, 5, 7.
        open.insert(std::upper_bound(open.begin(), open.end(), parameter), parameter);
    }
    target.setParameter(parameter, value);
    if (!held)
        endAll();
}

void ParameterGestures::endAll()
{
    // Taken first: a target may write again while it closes a gesture.
    const std::vector<int> closing = std::move(open);
    // A moved-from vector is valid but its content is unspecified, so it is emptied explicitly
    // before the target is called.
    open.clear();
    for (const int parameter : closing)
        target.endGesture(parameter);
}

juce::String HostParameterTarget::getParameterTitle(int index) const
{
    // The juce array returns null for an index out of range, hence the check here and in the
    // methods below.
    const auto* parameter = getParameter(index);
    return parameter != nullptr ? parameter->getName(72) : juce::String();
}

float HostParameterTarget::getParameterValue(int index) const
{
    const auto* parameter = getParameter(index);
    return parameter != nullptr ? parameter->getValue() : 0.0f;
}

bool HostParameterTarget::acceptsParameterValue(int index, float) const
{
    return getParameter(index) != nullptr;
}

void HostParameterTarget::beginGesture(int index)
{
    if (auto* parameter = getParameter(index))
        parameter->beginChangeGesture();
}

void HostParameterTarget::setParameter(int index, float value)
{
    if (auto* parameter = getParameter(index))
        parameter->setValueNotifyingHost(value);
}

void HostParameterTarget::endGesture(int index)
{
    if (auto* parameter = getParameter(index))
        parameter->endChangeGesture();
}

void HostParameterBindings::bind(juce::Slider& slider, int index)
{
    // The default is worked out from the range the slider has now, so set the range before
    // binding.
    if (const auto* parameter = target.getParameter(index))
    {
        const double value = slider.getMinimum() + static_cast<double>(parameter->getDefaultValue()) *
                                                       (slider.getMaximum() - slider.getMinimum());
        slider.setDoubleClickReturnValue(true, value, juce::ModifierKeys::altModifier);
    }
    // Held by pointer: the control keeps the attachment's address as its listener, and that
    // address must not move when the vector grows.
    attachments.push_back(std::make_unique<ParameterAttachment>(
        target, slider, index, ParameterAttachment::SliderScale::proportion));
    slider.setTitle(target.getParameterTitle(index));
}

void HostParameterBindings::bind(juce::Button& button, int index)
{
    attachments.push_back(std::make_unique<ParameterAttachment>(target, button, index));
    button.setTitle(target.getParameterTitle(index));
}
