#pragma once

#include "KavaroModuleEditor.h"
#include "pyravin_gui_basics/controls/FilmStripButtons.h"
#include "pyravin_gui_basics/controls/FilmStripKnob.h"
#include "pyravin_gui_basics/controls/KnobListeningValueLabel.h"

/** The face of the boost pedal "Vezidozu Vovizeviz" (model 1): treble, bass and volume knobs reading -10.0
 * to 10.0, the "Status" footswitch and its lamp, on a 533 x 533 canvas. */
class AirisEffectsLiverkickComponent : public KavaroModuleEditor
{
public:
    explicit AirisEffectsLiverkickComponent(Pyravin::juce_ext::AudioApplicationEditor* masterEditor);
    ~AirisEffectsLiverkickComponent() override;

    void paint(juce::Graphics& g) override;
    void onIdle() override;
    void onResize() override;

    FilmStripKnob firstKnob, secondKnob, thirdKnob;
    FilmStripToggleButton footswitch, powerLed;
    KnobListeningValueLabel firstLabel, secondLabel, thirdLabel;
};
