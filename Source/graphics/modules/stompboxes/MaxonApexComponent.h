#pragma once

#include "graphics/modules/stompboxes/ThreeKnobPedalComponent.h"

/** The face of the overdrive pedal "Zuv Edode Vuviri" (model 2): overdrive, tone and balance knobs reading
 * 0.0 to 10.0, the "Status" footswitch and its lamp, on a 533 x 533 canvas. */
class MaxonApexComponent : public ThreeKnobPedalComponent
{
public:
    explicit MaxonApexComponent(Pyravin::juce_ext::AudioApplicationEditor* masterEditor);
    /** The panel's controls, their captions and what the manual says of them. */
    static PanelTable table();
};
