#pragma once

#include "graphics/modules/stompboxes/ThreeKnobPedalComponent.h"

/** The face of the boost pedal "Vezidozu Vovizeviz" (model 1): treble, bass and volume knobs reading -10.0
 * to 10.0, the "Status" footswitch and its lamp, on a 533 x 533 canvas. */
class AirisEffectsLiverkickComponent : public ThreeKnobPedalComponent
{
public:
    explicit AirisEffectsLiverkickComponent(Pyravin::juce_ext::AudioApplicationEditor* masterEditor);
    /** The panel's controls, their captions and what the manual says of them. */
    static PanelTable table();
};
