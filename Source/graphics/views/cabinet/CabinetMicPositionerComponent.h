#pragma once

#include "graphics/modules/ParameterAttachment.h"
#include "graphics/views/ViewSupport.h"
#include "pyravin_components/parameters/ParameterBinder.h"
#include "pyravin_core/containers/Set.h"
#include "pyravin_gui_basics/controls/FilmStripKnob.h"
#include "pyravin_gui_basics/editors/AudioApplicationEditor.h"

/** The pad of the cabinet view on which the user places one cabinet's microphone: a pointer showing the
    microphone marks its X and Y position inside a disc, its distance (Z) by the pointer's size and its angle
    by the picture's frame. Left drag moves the microphone, Ctrl + left drag changes the distance, right drag
    (or Ctrl + both buttons) the angle, a double-click on the pointer resets all four. The pad writes four
   host parameters and follows them on every idle step, so presets, automation and MIDI move the pointer too.

    Every parameter that a press changes gets one change gesture from its first change to the release, so a
    drag is one undo step per changed parameter. */
class CabinetMicPositionerComponent : public Pyravin::juce_ext::AudioApplicationEditor
{
public:
    class MicPositionListener
    {
    public:
        virtual void onMicPositionChanged(CabinetMicPositionerComponent* positioner) = 0;
        virtual void onMicDraggingStarted(CabinetMicPositionerComponent*) {}
        virtual void onMicDraggingEnded(CabinetMicPositionerComponent*) {}

    protected:
        ~MicPositionListener() = default;
    };

    /** The microphone picture: a 45-frame knob filling the pointer, passing clicks to the pad. */
    class PointerComponent : public juce::Component
    {
    public:
        PointerComponent();
        void resized() override;
        FilmStripKnob knob;
    };

    /** Positioner indices of the four values. */
    enum Index
    {
        xIndex = 0,
        yIndex = 1,
        zIndex = 2,
        angleIndex = 3
    };

    CabinetMicPositionerComponent(KavaroAudioApplication& application, const juce::String& name);
    ~CabinetMicPositionerComponent() override;

    /** Binds the host parameter to the positioner index (0 X, 1 Y, 2 Z, 3 angle). */
    void registerParameterBinding(int hostIndex, int positionerIndex);
    /** Adds the listener unless present; listeners must outlive the pad. */
    void addMicPositionListener(MicPositionListener* listener);

    void paint(juce::Graphics&) override {}
    void onResize() override;
    void onIdle() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    const PointerComponent& getPointer() const noexcept { return pointer; }
    /** Between a press on the pad and its release. */
    bool isPressed() const noexcept { return pressed; }

    /** The disc rule: a point outside the circle of the pad moves radially onto it. */
    static void constrainToDisc(float& x, float& y);

private:
    juce::AudioProcessorParameter* parameterAt(int positionerIndex) const;
    float valueAt(int positionerIndex) const;
    /** Writes one value inside the press's gesture of that parameter, opened at the first change. */
    void write(int positionerIndex, float value);
    void endGestures();
    void notifyPositionChanged();
    bool hitsPointer(const juce::MouseEvent& e) const;

    KavaroAudioApplication& application;
    juce::AudioProcessor& processor;
    PointerComponent pointer;
    bool distanceDragging = false;
    bool positionDragging = false;
    bool angleDragging = false;
    bool pressed = false;
    float shownX = -1.0f, shownY = -1.0f, shownZ = -1.0f;
    float dragStartZ = 0.0f, dragStartAngle = 0.0f;
    Pyravin::ParameterBinder binder;
    Pyravin::Set<MicPositionListener*> listeners;
    HostParameterTarget hostParameters{processor};
    /** The press's gestures, one per host parameter it changed, open from its first change to the release. */
    ParameterGestures gestures{hostParameters};
};
