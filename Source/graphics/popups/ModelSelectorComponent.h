#pragma once

// Stand-in until the model selector lands: a hidden 1600 x 840 editor that remembers the slot it fills and,
// however it closes (Escape, a click outside it while modal, close), leaves its modal state, hides and sends
// its change message.

#include "graphics/views/ViewSupport.h"
#include "pyravin_gui_basics/editors/AudioApplicationEditor.h"

class ModelSelectorComponent : public Pyravin::juce_ext::AudioApplicationEditor,
                               public juce::ChangeBroadcaster
{
public:
    ModelSelectorComponent(KavaroAudioApplication& application, int slot, int columns)
        : AudioApplicationEditor(KavaroViews::processorOf(application), "ModelSelectorView"), slot(slot)
    {
        setReferenceSize(1600 * columns, 840);
    }

    void setSlotId(int newSlot) { slot = newSlot; }
    int getSlotId() const noexcept { return slot; }

    void inputAttemptWhenModal() override { close(); }
    bool keyPressed(const juce::KeyPress& key) override
    {
        if (key != juce::KeyPress(juce::KeyPress::escapeKey))
            return false;
        close();
        return true;
    }

    void close()
    {
        exitModalState(0);
        setVisible(false);
        sendChangeMessage();
    }

private:
    int slot;
};
