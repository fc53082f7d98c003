#pragma once

#include "pyravin_core/messaging/MessageBroadcaster.h"

/**
 * What the slot controller knows of the application's main window: the broadcaster through which the window
 * announces its commands and its end, and the two calls the controller makes into it. The window implements
 * it; the engine stays free of the GUI toolkit.
 *
 * Window messages (type, then what the controller does): 0 a bank is about to be created, 1 a preset is about
 * to be created or saved into a bank, 2 the current preset is about to be saved, 4 the current preset is
 * about to be copied to the clipboard or replaced by a paste (all four: the slots are written into the
 * current preset's slot metadata); 3 the window is being destroyed (the controller forgets it and calls
 * nothing of it any more).
 */
class KavaroApplicationWindow
{
public:
    struct MessageType
    {
        enum Value : int32_t
        {
            BankCreation = 0,
            PresetCreation = 1,
            PresetSave = 2,
            WindowClosing = 3,
            PresetClipboard = 4
        };
    };

    virtual ~KavaroApplicationWindow() = default;

    virtual Pyravin::MessageBroadcaster& getWindowBroadcaster() = 0;
    /** Brings every view up to the current program. */
    virtual void refreshAllViews() = 0;
    /** Opens or closes the tuner. */
    virtual void changeTunerVisibility() = 0;
};
