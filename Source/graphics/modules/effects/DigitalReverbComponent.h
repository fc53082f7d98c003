#pragma once

#include "graphics/modules/KavaroModuleEditor.h"
#include "pyravin_gui_basics/controls/FilmStripKnob.h"

/** The panel of the plate reverb (model 8) on its 533 x 533 canvas: seven knobs with their labels, the
    "Status" footswitch and its lamp. The room settings the slot fixes have no control. */
class DigitalReverbComponent : public KavaroModuleEditor
{
public:
    explicit DigitalReverbComponent(Pyravin::juce_ext::AudioApplicationEditor* masterEditor);
    /** The panel's controls, their captions and what the manual says of them. */
    static PanelTable table();
    ~DigitalReverbComponent() override;

    void paint(juce::Graphics& g) override;

    FilmStripKnob &preDelayKnob, &timeKnob, &modulationRateKnob, &hpfKnob, &lpfKnob;
    KnobListeningValueLabel &preDelayLabel, &timeLabel, &modulationRateLabel, &hpfLabel, &lpfLabel;
};
