/*
 * Adds controls to the editor, ties them to host parameters by index and runs the idle hooks. The
 * listening overloads end in the reference versions, the binding ones in the pointer versions, so
 * a change to behaviour belongs there. A bound control gets callbacks that look the parameter up
 * by index on every call and hold a plain pointer to this editor, so the control must not fire
 * them after the editor is gone.
 */
#include "pyravin_gui_basics/editors/AudioApplicationEditor.h"

namespace Pyravin::juce_ext
{

AudioApplicationEditor::AudioApplicationEditor(juce::AudioProcessor& app, const juce::String& name)
    : juce::AudioProcessorEditor(app), application(app)
{
    setName(name);
}

AudioApplicationEditor::~AudioApplicationEditor()
{
    // Drops the helper, which was given this editor, before the base classes are destroyed.
    resizeHelper.reset();
}

juce::AudioProcessorParameter* AudioApplicationEditor::hostParameter(int index) const
{
    // juce::Array gives null for an index out of range and the callers use the result unchecked,
    // so index must name an existing parameter.
    return application.getParameters()[index];
}

void AudioApplicationEditor::addMakeVisibleAndListen(juce::Slider& slider, int zOrder)
{
    addAndMakeVisible(slider, zOrder);
    slider.addListener(this);
}

void AudioApplicationEditor::addMakeVisibleAndListen(juce::Button& button, int zOrder)
{
    addAndMakeVisible(button, zOrder);
    button.addListener(this);
}

void AudioApplicationEditor::addMakeVisibleAndListen(juce::ComboBox& comboBox, int zOrder)
{
    addAndMakeVisible(comboBox, zOrder);
    comboBox.addListener(this);
}

void AudioApplicationEditor::addMakeVisibleAndListen(juce::Slider* slider, int zOrder)
{
    addMakeVisibleAndListen(*slider, zOrder);
}

void AudioApplicationEditor::addMakeVisibleAndListen(juce::Button* button, int zOrder)
{
    addMakeVisibleAndListen(*button, zOrder);
}

void AudioApplicationEditor::addMakeVisibleAndListen(juce::ComboBox* comboBox, int zOrder)
{
    addMakeVisibleAndListen(*comboBox, zOrder);
}

void AudioApplicationEditor::addMakeVisibleAndBind(juce::Slider& slider, int index, int zOrder)
{
    addMakeVisibleAndBind(&slider, index, zOrder);
}

void AudioApplicationEditor::addMakeVisibleAndBind(juce::Button& button, int index, int zOrder)
{
    addMakeVisibleAndBind(&button, index, zOrder);
}

void AudioApplicationEditor::addMakeVisibleAndBind(juce::Slider* slider, int index, int zOrder)
{
    addMakeVisibleAndBind(slider, index, zOrder, hostParameter(index)->getDefaultValue());
}

void AudioApplicationEditor::addMakeVisibleAndBind(juce::Slider& slider, int index, int zOrder,
                                                   float defaultValue)
{
    addMakeVisibleAndBind(&slider, index, zOrder, defaultValue);
}

void AudioApplicationEditor::addMakeVisibleAndBind(juce::Slider* slider, int index, int zOrder,
                                                   float defaultValue)
{
    // defaultValue is normalised: 0.5 on a slider from -60 to 12 gives -60 + 0.5 * 72 = -24. It is
    // worked out once, so the slider's range must be set before binding.
    const double value = slider->getMinimum() +
                         static_cast<double>(defaultValue) * (slider->getMaximum() - slider->getMinimum());
    // A double click, or a single click with Alt held, returns to this value.
    slider->setDoubleClickReturnValue(true, value, juce::ModifierKeys::altModifier);
    addAndMakeVisible(slider, zOrder);
    slider->onDragStart = [this, index] { hostParameter(index)->beginChangeGesture(); };
    slider->onValueChange = [this, index, slider]
    {
        // The range is read anew on each change: -24 between -60 and 12 gives 0.5. It must not be
        // empty, as the conversion divides by its length.
        const juce::NormalisableRange<float> range(static_cast<float>(slider->getMinimum()),
                                                   static_cast<float>(slider->getMaximum()));
        const float normalised =
            juce::jlimit(0.0f, 1.0f, range.convertTo0to1(static_cast<float>(slider->getValue())));
        hostParameter(index)->setValueNotifyingHost(normalised);
    };
    slider->onDragEnd = [this, index] { hostParameter(index)->endChangeGesture(); };
    // The parameter's name, cut to 72 characters at most, becomes the title that accessibility
    // clients read.
    slider->setTitle(hostParameter(index)->getName(72));
}

void AudioApplicationEditor::addMakeVisibleAndBind(juce::Button* button, int index, int zOrder)
{
    addAndMakeVisible(button, zOrder);
    button->onClick = [this, index, button]
    {
        auto* parameter = hostParameter(index);
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(button->getToggleState() ? 1.0f : 0.0f);
        parameter->endChangeGesture();
    };
    button->setTitle(hostParameter(index)->getName(72));
}

void AudioApplicationEditor::setReferenceSize(int width, int height)
{
    if (resizeHelper != nullptr)
        return;
    // The helper must exist before setSize(), which can call resized() and so onResize() at once.
    resizeHelper = std::make_unique<ResizeHelper>(this, width, height);
    setSize(width, height);
}

void AudioApplicationEditor::idle(bool force)
{
    if (!force && !isShowing())
        return;
    // Runs on every tick that gets this far, whatever the divider.
    onIdleHighestPriority();
    ++idleCounter;
    // With a divider of 4, onIdle() runs on ticks 4, 8 and 12; the divider must not be 0.
    if (idleCounter % static_cast<uint64_t>(idleDivider) == 0)
        onIdle();
}

} // namespace Pyravin::juce_ext
