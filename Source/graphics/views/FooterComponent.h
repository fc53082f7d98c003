#pragma once

#include "engine/application/KavaroAudioApplication.h"
#include "juce_ext/AudioApplication.h"
#include "pyravin_gui_basics/editors/AudioApplicationEditor.h"

/** Stand-in until the view is built: an empty editor of the reference size 1600 x 900. */
class FooterComponent : public Pyravin::juce_ext::AudioApplicationEditor
{
public:
    FooterComponent(KavaroAudioApplication& application, const juce::String& name)
        : Pyravin::juce_ext::AudioApplicationEditor(
              *Pyravin::juce_ext::AudioApplication::getBridgeOf(application), name)
    {
        setInterceptsMouseClicks(false, true);
        setReferenceSize(1600, 900);
    }
    ~FooterComponent() override = default;

    void changeTunerVisibility() {}
};
