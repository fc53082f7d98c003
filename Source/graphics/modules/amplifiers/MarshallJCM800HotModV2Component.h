#pragma once

#include "graphics/modules/KavaroModuleEditor.h"
#include "pyravin_gui_basics/controls/FilmStripButtons.h"
#include "pyravin_gui_basics/controls/FilmStripKnob.h"

/** The panel of the Vere Ruzirir amplifier (Marshall JCM800 Hot Mod V2, model 5) on its 1600 x 900 canvas:
    six knobs in one row, the two hot-mod switches with their lamps, the reset button and a value label per
    knob. */
class MarshallJCM800HotModV2Component : public KavaroModuleEditor
{
public:
    explicit MarshallJCM800HotModV2Component(Pyravin::juce_ext::AudioApplicationEditor* masterEditor);
    /** The panel's controls, their captions and what the manual says of them. */
    static PanelTable table();
    ~MarshallJCM800HotModV2Component() override;

    void paint(juce::Graphics& g) override;

    FilmStripKnob &gainKnob, &volumeKnob;
    FilmStripKickButton& resetButton;
    FilmStripToggleButton &hotModGainSwitch, &hotModDeepSwitch, &hotModGainIndicator;
    KnobListeningValueLabel& gainLabel;
};
