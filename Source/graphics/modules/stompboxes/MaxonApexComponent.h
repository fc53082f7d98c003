#pragma once

#include "KavaroModuleEditor.h"
#include "pyravin_gui_basics/controls/FilmStripButtons.h"
#include "pyravin_gui_basics/controls/FilmStripKnob.h"
#include "pyravin_gui_basics/controls/KnobListeningValueLabel.h"

/** The face of the overdrive pedal "Zuv Edode Vuviri" (model 2): overdrive, tone and balance knobs reading
 * 0.0 to 10.0, the "Status" footswitch and its lamp, on a 533 x 533 canvas. */
class MaxonApexComponent : public KavaroModuleEditor
{
public:
    explicit MaxonApexComponent(Pyravin::juce_ext::AudioApplicationEditor* masterEditor);
    ~MaxonApexComponent() override;

    void paint(juce::Graphics& g) override;
    void onIdle() override;
    void onResize() override;

    FilmStripKnob firstKnob, secondKnob, thirdKnob;
    FilmStripToggleButton footswitch, powerLed;
    KnobListeningValueLabel firstLabel, secondLabel, thirdLabel;
};
