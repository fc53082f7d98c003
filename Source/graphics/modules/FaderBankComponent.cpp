/*
 * Gathers the faders and their labels into fixed banks once the base constructor has built them
 * from the table; the banks only point at controls the base owns.
 */
#include "graphics/modules/FaderBankComponent.h"

FaderBankComponent::FaderBankComponent(Pyravin::juce_ext::AudioApplicationEditor* masterEditor,
                                       const PanelTable& table)
    : KavaroModuleEditor(masterEditor, table), faders{controlsOfKind<ImageSlider>(PanelControl::Kind::fader)},
      faderLabels{labelsOfKind(PanelControl::Kind::fader)}
{
    setResizable(533, 533);
}

FaderBankComponent::~FaderBankComponent() = default;

void FaderBankComponent::paint(juce::Graphics& g)
{
    paintCentred(g, "Background.png");
}
