#pragma once

#include "engine/application/KavaroAudioApplication.h"
#include "juce_ext/AudioApplication.h"
#include "pyravin_gui_basics/editors/AudioApplicationEditor.h"

/** Stand-in until the update notice is built: an empty editor of the reference size 600 x 300. */
class UpdatedVersionAvailableComponent : public Pyravin::juce_ext::AudioApplicationEditor
{
public:
    UpdatedVersionAvailableComponent(KavaroAudioApplication& application, const juce::String& name)
        : Pyravin::juce_ext::AudioApplicationEditor(
              *Pyravin::juce_ext::AudioApplication::getBridgeOf(application), name)
    {
        setReferenceSize(600, 300);
    }
    ~UpdatedVersionAvailableComponent() override = default;
};
