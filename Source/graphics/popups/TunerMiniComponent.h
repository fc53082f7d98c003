#pragma once

// Stand-in until the compact tuner lands: 64 x 92, takes no mouse clicks, not modal.

#include "graphics/views/ViewSupport.h"
#include "pyravin_gui_basics/editors/AudioApplicationEditor.h"

class TunerMiniComponent : public Pyravin::juce_ext::AudioApplicationEditor
{
public:
    explicit TunerMiniComponent(KavaroAudioApplication& application)
        : AudioApplicationEditor(KavaroViews::processorOf(application), "TunerMiniView")
    {
        setInterceptsMouseClicks(false, false);
        setReferenceSize(64, 92);
    }
};
