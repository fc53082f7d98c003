#pragma once

// Stand-in until the MIDI settings popup lands: a modal popup of the main window with nothing inside yet;
// refreshContent counts its calls.

#include "graphics/popups/BasePopupComponent.h"
#include "graphics/views/ViewSupport.h"

class MidiSettingsComponent : public BasePopupComponent
{
public:
    explicit MidiSettingsComponent(KavaroAudioApplication& application)
        : BasePopupComponent(KavaroViews::processorOf(application), "MidiSettingsView")
    {
        setReferenceSize(1200, 700);
    }

    /** Reloads the global, preset and special binding tables. */
    void refreshContent() { ++contentRefreshes; }
    int getContentRefreshes() const noexcept { return contentRefreshes; }

private:
    int contentRefreshes = 0;
};
