#pragma once

// The mouse routing the kit's sliders (SliderMidiAware, ImageSlider) share: the configuration menu's gesture
// is kept from the slider and opens the menu on release; the value editor's gesture shows the attached value
// label's editor; a right-button double-click does nothing; everything else goes to juce::Slider.

#include "pyravin_gui_basics/controls/ConfigurableControl.h"
#include "pyravin_gui_basics/controls/KnobListeningValueLabel.h"

namespace SliderMouseRouting
{

/** A press; opensValueEditor says whether it is the value editor's gesture (a slider without a label
    swallows that gesture). */
inline void mouseDown(juce::Slider& slider, const ConfigurableControl& control,
                      KnobListeningValueLabel* label, const juce::MouseEvent& e, bool opensValueEditor)
{
    if (control.shouldShowConfigurationPopup(e.mods))
        return;
    if (opensValueEditor)
    {
        if (label != nullptr)
        {
            label->setVisible(true);
            label->showEditor();
        }
        return;
    }
    slider.juce::Slider::mouseDown(e);
}

inline void mouseDrag(juce::Slider& slider, const ConfigurableControl& control, const juce::MouseEvent& e)
{
    if (!control.shouldShowConfigurationPopup(e.mods))
        slider.juce::Slider::mouseDrag(e);
}

inline void mouseUp(juce::Slider& slider, ConfigurableControl& control, const juce::MouseEvent& e)
{
    if (control.shouldShowConfigurationPopup(e.mods))
        control.showConfigurationPopup();
    else
        slider.juce::Slider::mouseUp(e);
}

inline void mouseDoubleClick(juce::Slider& slider, const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown())
        slider.juce::Slider::mouseDoubleClick(e);
}

} // namespace SliderMouseRouting
