#pragma once

#include "pyravin_gui_basics/layout/ComponentResizeHelper.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace Pyravin::juce_ext
{

/** Base of every editor that works on the application as a whole (main window, views, footer, popups): an
    idle tick with a high-priority hook on every tick and an ordinary one on every n-th, reference-size
    layout through a resize helper, and one-call adding of controls either listened to by the editor or
    bound to a host parameter by index. A bound slider maps its value linearly from its own range onto the
    parameter's 0..1 inside the drag's change gesture; a bound button sends 1 or 0 inside one gesture. */
class AudioApplicationEditor : public juce::AudioProcessorEditor,
                               public juce::Slider::Listener,
                               public juce::Button::Listener,
                               public juce::ComboBox::Listener,
                               public juce::Timer
{
public:
    class ResizeHelper : public ComponentResizeHelper
    {
    public:
        using ComponentResizeHelper::ComponentResizeHelper;
        ~ResizeHelper() override = default;
    };

    AudioApplicationEditor(juce::AudioProcessor& application, const juce::String& name);
    ~AudioApplicationEditor() override;

    void resized() override { onResize(); }

    virtual void onSampleRateChange(float) {}
    virtual void onBlockSizeChange(int) {}

    virtual void addMakeVisibleAndListen(juce::Slider& slider, int zOrder);
    virtual void addMakeVisibleAndListen(juce::Button& button, int zOrder);
    virtual void addMakeVisibleAndListen(juce::ComboBox& comboBox, int zOrder);
    virtual void addMakeVisibleAndListen(juce::Slider* slider, int zOrder);
    virtual void addMakeVisibleAndListen(juce::Button* button, int zOrder);
    virtual void addMakeVisibleAndListen(juce::ComboBox* comboBox, int zOrder);
    virtual void addMakeVisibleAndBind(juce::Slider& slider, int index, int zOrder);
    virtual void addMakeVisibleAndBind(juce::Button& button, int index, int zOrder);
    virtual void addMakeVisibleAndBind(juce::Slider* slider, int index, int zOrder);
    virtual void addMakeVisibleAndBind(juce::Button* button, int index, int zOrder);
    virtual void addMakeVisibleAndBind(juce::Slider& slider, int index, int zOrder, float defaultValue);
    virtual void addMakeVisibleAndBind(juce::Slider* slider, int index, int zOrder, float defaultValue);

    void sliderValueChanged(juce::Slider*) override {}
    void buttonClicked(juce::Button*) override {}
    void comboBoxChanged(juce::ComboBox*) override {}

    /** Creates the resize helper and sizes the editor, once; later calls change nothing. */
    virtual void setReferenceSize(int width, int height);
    virtual void onIdle() {}
    virtual void onIdleHighestPriority() {}
    virtual void onResize() {}
    void timerCallback() override { idle(false); }

    /** One idle tick; unless forced, nothing happens while the editor is not showing. */
    void idle(bool force);

    ResizeHelper* getResizeHelper() const noexcept { return resizeHelper.get(); }
    int getReferenceWidth() const noexcept { return resizeHelper ? resizeHelper->getReferenceWidth() : 0; }
    int getReferenceHeight() const noexcept { return resizeHelper ? resizeHelper->getReferenceHeight() : 0; }
    juce::AudioProcessor& getAudioApplication() const noexcept { return application; }

protected:
    int idleDivider = 1;
    uint64_t idleCounter = 0;

private:
    juce::AudioProcessorParameter* hostParameter(int index) const;

    juce::AudioProcessor& application;
    std::unique_ptr<ResizeHelper> resizeHelper;
};

} // namespace Pyravin::juce_ext
