#pragma once

#include "KavaroModuleEditor.h"
#include "pyravin_gui_basics/controls/FilmStripButtons.h"
#include "pyravin_gui_basics/controls/FilmStripKnob.h"
#include "pyravin_gui_basics/controls/ImageSlider.h"
#include "pyravin_gui_basics/controls/KnobListeningValueLabel.h"

#include <array>

/** The panel of the ten-band graphic equaliser (model 6) on its 533 x 533 canvas: ten band faders and the
    level fader (parameter 13), the "Sub Lows" and "High Notch" knobs, the "Status" footswitch and its lamp.
 */
class MarrowindGEQ10Component : public KavaroModuleEditor
{
public:
    explicit MarrowindGEQ10Component(Pyravin::juce_ext::AudioApplicationEditor* masterEditor);
    ~MarrowindGEQ10Component() override;

    void paint(juce::Graphics& g) override;
    void onIdle() override;
    void onResize() override;

    /** The ten band faders, then the "Level" fader. */
    std::array<ImageSlider, 11> faders;
    FilmStripKnob subLowsKnob, highNotchKnob;
    FilmStripToggleButton statusFootswitch, statusIndicator;
    std::array<KnobListeningValueLabel, 11> faderLabels;
    KnobListeningValueLabel subLowsLabel, highNotchLabel;
};
