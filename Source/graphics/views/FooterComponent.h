#pragma once

#include "graphics/modules/ParameterAttachment.h"
#include "graphics/popups/InputLevelListenerComponent.h"
#include "graphics/popups/MidiSettingsComponent.h"
#include "graphics/popups/TunerComponent.h"
#include "graphics/popups/TunerMiniComponent.h"
#include "graphics/views/ViewSupport.h"
#include "pyravin_gui_basics/controls/FilmStripButtons.h"
#include "pyravin_gui_basics/controls/FilmStripKnob.h"
#include "pyravin_gui_basics/controls/IconButtons.h"
#include "pyravin_gui_basics/controls/KnobListeningValueLabel.h"
#include "pyravin_gui_basics/dialogs/MidiLearnAlertWindow.h"
#include "pyravin_gui_basics/editors/AudioApplicationEditor.h"
#include "pyravin_gui_basics/meters/VectorVerticalMeter.h"

#include <functional>

/** The strip along the bottom of the main window: input, gate and output knobs with their value labels, the
    input and output meters, the input-level listener, tuner and MIDI settings buttons with their popups, and
    the four section buttons. A section button shows its view on the first click and switches its section on
    or off when its view is already shown. The footer covers the whole window but takes no clicks itself, so
    the views behind it get them everywhere except on its controls. It also shows the "MIDI Learn" alert while
    any control of the window is learning a MIDI binding. */
class FooterComponent : public Pyravin::juce_ext::AudioApplicationEditor
{
public:
    /** What the footer needs of the window that holds it: which view is shown (0 stompboxes, 1 amplifier,
        2 cabinet, 3 effects) and showing another. The footer finds it among its parents. */
    class ViewHost
    {
    public:
        virtual int getActiveViewIndex() const = 0;
        virtual void setActiveViewIndex(int view) = 0;

    protected:
        ~ViewHost() = default;
    };

    FooterComponent(KavaroAudioApplication& application, const juce::String& name);
    ~FooterComponent() override;

    void paint(juce::Graphics&) override {}
    void sliderValueChanged(juce::Slider* slider) override;
    void buttonClicked(juce::Button* button) override;
    void onIdle() override;
    void onResize() override;

    /** Shows the tuner popup when hidden, hides it when shown ("Tuner - Show/Hide"). */
    void changeTunerVisibility();
    /** The menu action of the tuner button: flips the mini tuner and stores the wish. */
    void toggleMiniTuner();

    /** The meter position of a peak: t = peak / full scale limited to 0..1, then 9t / (8t + 1). */
    static float meterCurve(float peak, float fullScale);

    /** Whether a MIDI input is enabled, for the "MIDI Learn" alert, which otherwise says that none is and
        where to enable one. Unset (a host's plug-in, a test) counts as enabled; the standalone program asks
        its device manager. */
    static std::function<bool()>& midiInputCheck();
    /** The "MIDI Learn" alert's text for a learn of the target (a parameter index or a special action). */
    juce::String learnAlertMessage(int32_t target) const;

    juce::Label inputCaption, gateCaption, tunerCaption, stompsCaption, ampCaption, cabCaption,
        effectsCaption, midiCaption, outputCaption;
    IconButton inputLevelListenerButton;
    FilmStripToggleButton tunerButton, stompsButton, ampButton, cabButton, effectsButton, midiSettingsButton;
    FilmStripKnob inputKnob, outputKnob, gateKnob;
    VectorVerticalMeter inputMeterLeft, outputMeterLeft, inputMeterRight, outputMeterRight;
    KnobListeningValueLabel inputValueLabel, outputValueLabel, gateValueLabel;
    InputLevelListenerComponent inputLevelListener;
    TunerComponent tuner;
    TunerMiniComponent tunerMini;
    MidiSettingsComponent midiSettings;
    MidiLearnAlertWindow midiLearnAlert;

private:
    void toggleParameter(int index);
    void learnAlertStep();

    KavaroAudioApplication& application;
    juce::AudioProcessor& processor;
    /** The output and gate knobs' host parameters; declared last, so that they let go of the knobs first. */
    HostParameterBindings bindings{processor};
};
