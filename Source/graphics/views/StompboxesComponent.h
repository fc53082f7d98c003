#pragma once

#include "graphics/views/ModuleEditorContainer.h"
#include "graphics/resources/RescaledPicture.h"
#include "graphics/views/ViewSupport.h"
#include "pyravin_gui_basics/editors/AudioApplicationEditor.h"

/** The view of the stompbox chain: the model editors of slots 0, 1 and 2 side by side over the faded
    background. It offers no control to choose, move or remove a pedal: the current program decides what the
    slots hold, and the view shows the editors of the controller's instances. The main window shows it inside
    a horizontally scrolling viewport. */
class StompboxesComponent : public Pyravin::juce_ext::AudioApplicationEditor, public ModuleEditorContainer
{
public:
    StompboxesComponent(KavaroAudioApplication& application, const juce::String& name);
    ~StompboxesComponent() override;

    void paint(juce::Graphics& g) override;
    void onIdle() override;
    void onResize() override;
    void refreshAllViews() override;

    KavaroModuleEditor* getSlotEditor(int slot) const noexcept { return slotEditors[slot]; }

    static constexpr int numSlots = 3;

private:
    RescaledPicture fadePicture;
    KavaroModuleEditor* slotEditors[numSlots] = {nullptr, nullptr, nullptr};
};
