#pragma once

#include "pyravin_gui_basics/controls/ConfigurableControl.h"

/** The mouse routing every button-like host control of the kit shares, declared inside the host class:
    while the configuration-menu gesture holds, press and drag are swallowed and the release opens the menu;
    otherwise the JUCE base handles the event. */
#define PYRAVIN_CONFIGURATION_MENU_MOUSE_HANDLERS(Base)                                                      \
    void mouseDown(const juce::MouseEvent& e) override                                                       \
    {                                                                                                        \
        if (!shouldShowConfigurationPopup(e.mods))                                                           \
            Base::mouseDown(e);                                                                              \
    }                                                                                                        \
    void mouseDrag(const juce::MouseEvent& e) override                                                       \
    {                                                                                                        \
        if (!shouldShowConfigurationPopup(e.mods))                                                           \
            Base::mouseDrag(e);                                                                              \
    }                                                                                                        \
    void mouseUp(const juce::MouseEvent& e) override                                                         \
    {                                                                                                        \
        if (shouldShowConfigurationPopup(e.mods))                                                            \
            showConfigurationPopup();                                                                        \
        else                                                                                                 \
            Base::mouseUp(e);                                                                                \
    }
