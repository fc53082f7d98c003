#pragma once

#include "KavaroModuleEditor.h"
#include "pyravin_gui_basics/controls/FilmStripButtons.h"
#include "pyravin_gui_basics/controls/FilmStripKnob.h"
#include "pyravin_gui_basics/controls/KnobListeningValueLabel.h"

/** The panel of the Dodud-Oridud amplifier (Vudave Duzeder, model 3) on its 1600 x 900 canvas: the knobs of
    channels 2 and 3, two kick buttons that select those channels with a lamp each (channel 1 has neither),
    the mid-cut switch, lamp and knobs (parameters 17 to 19, which the model keeps without registering them),
    the master section and the reset button. */
class VudaveDuzederComponent : public KavaroModuleEditor
{
public:
    explicit VudaveDuzederComponent(Pyravin::juce_ext::AudioApplicationEditor* masterEditor);
    ~VudaveDuzederComponent() override;

    void paint(juce::Graphics& g) override;
    void onIdle() override;
    void onResize() override;

    /** The channel index (0 to 2) the model takes from a "Channel" value: int(3v), 3 lowered to 2. */
    static int channelOf(float value) noexcept;

    FilmStripKnob ch2GainKnob, ch2BassKnob, ch2MidKnob, ch2TrebleKnob, ch2VolumeKnob;
    FilmStripKnob ch3GainKnob, ch3BassKnob, ch3MidKnob, ch3TrebleKnob, ch3VolumeKnob;
    FilmStripKnob midCutLevelKnob, midCutIntensityKnob;
    FilmStripKnob master1Knob, master2Knob, presenceKnob, deepKnob;
    FilmStripKickButton channel2Button, channel3Button;
    FilmStripToggleButton ch2ModeSwitch, midCutSwitch, masterSelectSwitch;
    FilmStripKickButton resetButton;
    FilmStripToggleButton channel2Indicator, channel3Indicator, midCutIndicator, masterSelectIndicator;
    KnobListeningValueLabel ch2GainLabel, ch2BassLabel, ch2MidLabel, ch2TrebleLabel, ch2VolumeLabel;
    KnobListeningValueLabel ch3GainLabel, ch3BassLabel, ch3MidLabel, ch3TrebleLabel, ch3VolumeLabel;
    KnobListeningValueLabel midCutLevelLabel, midCutIntensityLabel;
    KnobListeningValueLabel master1Label, master2Label, presenceLabel, deepLabel;
};
