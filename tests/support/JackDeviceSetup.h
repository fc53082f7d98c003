#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace PyravinTest
{

/** The device setup the settings dialog stores for JACK's system ports. */
inline std::unique_ptr<juce::XmlElement> jackSetup()
{
    auto xml = std::make_unique<juce::XmlElement>("DEVICESETUP");
    xml->setAttribute("deviceType", "JACK");
    xml->setAttribute("audioOutputDeviceName", "system");
    xml->setAttribute("audioInputDeviceName", "system");
    return xml;
}

} // namespace PyravinTest
