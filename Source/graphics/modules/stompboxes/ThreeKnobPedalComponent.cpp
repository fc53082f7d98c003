/*
 * Gives three-knob pedals a common canvas size and background, while the derived class passes in
 * the table that places the controls.
 */
#include "graphics/modules/stompboxes/ThreeKnobPedalComponent.h"

ThreeKnobPedalComponent::ThreeKnobPedalComponent(Pyravin::juce_ext::AudioApplicationEditor* masterEditor,
                                                 const PanelTable& table)
    : KavaroModuleEditor(masterEditor, table)
{
    setResizable(533, 533);
}

ThreeKnobPedalComponent::~ThreeKnobPedalComponent() = default;

void ThreeKnobPedalComponent::paint(juce::Graphics& g)
{
    paintCentred(g, "Background.png");
}
