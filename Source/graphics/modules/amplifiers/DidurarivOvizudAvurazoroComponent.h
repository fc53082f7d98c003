#pragma once

#include "graphics/modules/KavaroModuleEditor.h"
#include "pyravin_gui_basics/controls/FilmStripButtons.h"
#include "pyravin_gui_basics/controls/FilmStripMultiStateButton.h"

/** The panel of the Didurariv Ovizud Avurazoro amplifier (model 4) on its 1600 x 900 canvas: boost, clean and
    lead channels, the master section with Sharp, Rumble and the three-position SharpCap, five lamps, the
   reset button and an invisible button over the logo that flips the panel style. The style is the program's
    metadata "DidurarivOvizudAvurazoroStyle" ("Purple" or "Greem"), read at every paint and written through
    the application, so that presets keep it and undo reaches it. */
class DidurarivOvizudAvurazoroComponent : public KavaroModuleEditor
{
public:
    explicit DidurarivOvizudAvurazoroComponent(Pyravin::juce_ext::AudioApplicationEditor* masterEditor);
    /** The panel's controls, their captions and what the manual says of them. */
    static PanelTable table();
    ~DidurarivOvizudAvurazoroComponent() override;

    void paint(juce::Graphics& g) override;
    void onIdle() override;
    void onResize() override;

    /** True when the application's style is exactly "Greem"; false without an application. */
    bool isGreenStyle() const;
    /** The channel index (0 clean, 1 lead) the model takes from a "Channel" value: int(2v), 2 lowered to 1.
     */
    static int channelOf(float value) noexcept;

    juce::TextButton styleButton;
    FilmStripKickButton& resetButton;
    FilmStripToggleButton& leadModeSwitch;
    FilmStripMultiStateButton& sharpCapSwitch;
    FilmStripToggleButton &cleanChannelIndicator, &leadChannelIndicator;

private:
    void flipStyle();
};
