#pragma once

#include "KavaroModuleEditor.h"
#include "pyravin_gui_basics/controls/FilmStripButtons.h"
#include "pyravin_gui_basics/controls/ImageSlider.h"
#include "pyravin_gui_basics/controls/KnobListeningValueLabel.h"

#include <array>

/** The face of the seven-band equaliser pedal "Divu Vu R7" (model 0) on a 533 x 533 canvas: seven band
    faders and the level fader, each reading -15.0 dB to 15.0 dB, the "Status" footswitch and its lamp. */
class BossGE7Component : public KavaroModuleEditor
{
public:
    explicit BossGE7Component(Pyravin::juce_ext::AudioApplicationEditor* masterEditor);
    ~BossGE7Component() override;

    void paint(juce::Graphics& g) override;
    void onIdle() override;
    void onResize() override;

    std::array<ImageSlider, 8> faders;
    FilmStripToggleButton footswitch, powerLed;
    std::array<KnobListeningValueLabel, 8> labels;
};
