#pragma once

// Stand-in until the tuner popup lands: a modal popup of the main window with nothing inside yet.

#include "graphics/popups/BasePopupComponent.h"
#include "graphics/views/ViewSupport.h"

class TunerComponent : public BasePopupComponent
{
public:
    explicit TunerComponent(KavaroAudioApplication& application)
        : BasePopupComponent(KavaroViews::processorOf(application), "TunerView")
    {
        setReferenceSize(800, 500);
    }
};
