#pragma once

#include "pyravin_components/parameters/ProgrammableComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>
#include <memory>
#include <vector>

/** What attached parameters belong to: it reads them and takes their changes, framed by gestures. */
class ParameterTarget
{
public:
    virtual ~ParameterTarget() = default;
    virtual juce::String getParameterTitle(int parameter) const = 0;
    virtual float getParameterValue(int parameter) const = 0;
    /** Whether the value would be taken, setting nothing. */
    virtual bool acceptsParameterValue(int parameter, float value) const = 0;
    virtual void beginGesture(int parameter) = 0;
    virtual void setParameter(int parameter, float value) = 0;
    virtual void endGesture(int parameter) = 0;
};

/** The one bookkeeping of change gestures: writes of a target's parameters, each inside its parameter's
    gesture. A write outside an open gesture that would change nothing is dropped (no gesture, so no undo
    step); any other opens the parameter's gesture when it is not open and is set. A held write (a drag, a
    press) leaves its gesture open until endAll; any other closes every open gesture after it. Gestures close
    in the order of their parameters. */
class ParameterGestures
{
public:
    explicit ParameterGestures(ParameterTarget& target) : target(target) {}

    void write(int parameter, float value, bool held);
    void endAll();

private:
    ParameterTarget& target;
    std::vector<int> open;
};

/** The host parameters of an application, by index: a gesture and a value go to the host's parameter object
    (which reports them back to the application); an index without a parameter reads 0 and takes nothing. */
class HostParameterTarget final : public ParameterTarget
{
public:
    explicit HostParameterTarget(juce::AudioProcessor& processor) : processor(processor) {}

    juce::AudioProcessorParameter* getParameter(int index) const { return processor.getParameters()[index]; }

    juce::String getParameterTitle(int index) const override;
    float getParameterValue(int index) const override;
    bool acceptsParameterValue(int index, float value) const override;
    void beginGesture(int index) override;
    void setParameter(int index, float value) override;
    void endGesture(int index) override;

private:
    juce::AudioProcessor& processor;
};

/** Ties one control to one parameter: a model panel's control to its model's parameter, or a view's control
    to a host parameter (HostParameterBindings). For a panel it is the only way a control's change leaves
    the panel. A value the parameter already holds, or one a processor would refuse, goes nowhere; any other
    is handed to its Target (the panel, which hands it to the slot controller: the two processors, then the
    slot's host parameter), inside the parameter's gesture (ParameterGestures): a drag is one gesture, from
    its first value that goes out to its end; any other change (a click, a typed value, a double-click) is
    framed by a gesture of its own. From the parameter it takes the control's title and double-click default
    when a processor arrives, and at every idle step the value shown, touching a slider only when the
    parameter or the slider itself (value or range) moved since. */
class ParameterAttachment final : private juce::Slider::Listener, private juce::Button::Listener
{
public:
    using Target = ParameterTarget;

    /** How a slider's value becomes the parameter's: as it is (a panel's controls, 0 to 1), or as its
        proportion of the slider's range, held to 0 to 1 (a view's controls of host parameters, which show
        their own units). */
    enum class SliderScale
    {
        asIs,
        proportion
    };

    ParameterAttachment(Target& target, juce::Slider& slider, int parameter,
                        SliderScale scale = SliderScale::asIs);
    ParameterAttachment(Target& target, juce::Button& button, int parameter);
    ~ParameterAttachment() override;

    ParameterAttachment(const ParameterAttachment&) = delete;
    ParameterAttachment& operator=(const ParameterAttachment&) = delete;

    int getParameter() const noexcept { return parameter; }
    bool isAttachedTo(const juce::Component& control) const noexcept;

    /** The title and the double-click default (the alt-click value of a slider) from the processor's
        parameter; nothing for a parameter beyond the processor's. */
    void takeDefinition(const Pyravin::ProgrammableComponent& processor);
    /** Shows the parameter's value, sending nothing. */
    void refresh();

private:
    void sliderValueChanged(juce::Slider*) override;
    void sliderDragStarted(juce::Slider*) override;
    void sliderDragEnded(juce::Slider*) override;
    void buttonClicked(juce::Button*) override;
    void change(float value);

    Target& target;
    // Safe pointers: a control that is a member of a derived panel leaves before the attachment does.
    juce::Component::SafePointer<juce::Slider> slider;
    juce::Component::SafePointer<juce::Button> button;
    int parameter;
    SliderScale scale = SliderScale::asIs;
    bool dragging = false;
    ParameterGestures gestures{target};

    /** What the idle step last gave the slider and what the slider then showed. */
    struct ShownValue
    {
        double parameter = std::numeric_limits<double>::quiet_NaN();
        double control = std::numeric_limits<double>::quiet_NaN();
        double minimum = 0.0;
        double maximum = 0.0;
    };
    ShownValue shown;
};

/** A view's controls bound to host parameters by index: each slider sends the proportion of its range and
    returns to the parameter's default on an alt-double-click, each button 1 or 0, through a
    ParameterAttachment, so inside the gestures of ParameterGestures; each takes its parameter's name as its
    title. The view shows the values itself. */
class HostParameterBindings
{
public:
    explicit HostParameterBindings(juce::AudioProcessor& processor) : target(processor) {}

    void bind(juce::Slider& slider, int index);
    void bind(juce::Button& button, int index);
    HostParameterTarget& getTarget() noexcept { return target; }

private:
    HostParameterTarget target;
    std::vector<std::unique_ptr<ParameterAttachment>> attachments;
};
