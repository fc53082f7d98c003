#pragma once

#include "graphics/modules/KavaroModuleEditor.h"

/** The face of a three-knob pedal on its 533 x 533 canvas: three knobs with their value labels, the "Status"
    footswitch and its lamp, as its table places them, over the model's background centred and fitted. */
class ThreeKnobPedalComponent : public KavaroModuleEditor
{
public:
    ThreeKnobPedalComponent(Pyravin::juce_ext::AudioApplicationEditor* masterEditor, const PanelTable& table);
    ~ThreeKnobPedalComponent() override;

    void paint(juce::Graphics& g) override;
};
