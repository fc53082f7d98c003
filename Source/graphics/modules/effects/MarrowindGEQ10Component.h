#pragma once

#include "graphics/modules/FaderBankComponent.h"
#include "pyravin_gui_basics/controls/FilmStripKnob.h"

/** The panel of the ten-band graphic equaliser (model 6) on its 533 x 533 canvas: ten band faders and the
    level fader (the last of `faders`), the "Sub Lows" and "High Notch" knobs, the "Status" footswitch and its
    lamp. */
class MarrowindGEQ10Component : public FaderBankComponent
{
public:
    explicit MarrowindGEQ10Component(Pyravin::juce_ext::AudioApplicationEditor* masterEditor);
    /** The panel's controls, their captions and what the manual says of them. */
    static PanelTable table();

    FilmStripKnob& subLowsKnob;
    KnobListeningValueLabel& subLowsLabel;
};
