#pragma once

// Stand-in until the input-level popup lands: a modal popup of the main window with nothing inside yet.

#include "graphics/popups/BasePopupComponent.h"
#include "graphics/views/ViewSupport.h"

class InputLevelListenerComponent : public BasePopupComponent
{
public:
    explicit InputLevelListenerComponent(KavaroAudioApplication& application)
        : BasePopupComponent(KavaroViews::processorOf(application), "InputLevelListenerView")
    {
        setReferenceSize(600, 300);
    }
};
