#pragma once

#include "graphics/modules/FaderBankComponent.h"
#include "pyravin_gui_basics/controls/FilmStripButtons.h"

/** The face of the seven-band equaliser pedal "Divu Vu R7" (model 0) on a 533 x 533 canvas: seven band
    faders and the level fader, each reading -15.0 dB to 15.0 dB, the "Status" footswitch and its lamp. */
class BossGE7Component : public FaderBankComponent
{
public:
    explicit BossGE7Component(Pyravin::juce_ext::AudioApplicationEditor* masterEditor);
    /** The panel's controls, their captions and what the manual says of them. */
    static PanelTable table();

    const Bank<KnobListeningValueLabel>& labels = faderLabels;
    FilmStripToggleButton& footswitch;
    FilmStripToggleButton& powerLed;
};
