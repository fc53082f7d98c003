#pragma once

#include "graphics/modules/KavaroModuleEditor.h"
#include "pyravin_gui_basics/controls/FilmStripButtons.h"
#include "pyravin_gui_basics/controls/FilmStripKnob.h"

/** The panel of the Dodud-Oridud amplifier (Vudave Duzeder, model 3) on its 1600 x 900 canvas: the knobs of
    channels 2 and 3, two kick buttons that select those channels with a lamp each (channel 1 has neither),
    the mid-cut switch, lamp and knobs (parameters the model keeps without registering them), the master
    section and the reset button. */
class VudaveDuzederComponent : public KavaroModuleEditor
{
public:
    explicit VudaveDuzederComponent(Pyravin::juce_ext::AudioApplicationEditor* masterEditor);
    /** The panel's controls, their captions and what the manual says of them. */
    static PanelTable table();
    ~VudaveDuzederComponent() override;

    void paint(juce::Graphics& g) override;
    void onIdle() override;

    /** The channel index (0 to 2) the model takes from a "Channel" value: int(3v), 3 lowered to 2. */
    static int channelOf(float value) noexcept;

    FilmStripKnob &midCutLevelKnob, &midCutIntensityKnob;
    FilmStripKickButton &channel2Button, &channel3Button, &resetButton;
    FilmStripToggleButton& midCutSwitch;
    FilmStripToggleButton &channel2Indicator, &channel3Indicator;
};
