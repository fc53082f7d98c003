#pragma once

#include "graphics/popups/ModelSelectorComponent.h"
#include "graphics/resources/RescaledPicture.h"
#include "graphics/views/ModuleEditorContainer.h"
#include "graphics/views/ViewSupport.h"
#include "pyravin_gui_basics/controls/IconButtons.h"
#include "pyravin_gui_basics/editors/AudioApplicationEditor.h"

/** The view of the effect slots 6, 7 and 8: their model editors in three columns and, over each column, the
    slot controls: swap (a move in two clicks: the column to take from, then the column to put to), select
    (opens the model selector for the slot) and remove. */
class EffectsComponent : public Pyravin::juce_ext::AudioApplicationEditor, public ModuleEditorContainer
{
public:
    EffectsComponent(KavaroAudioApplication& application, const juce::String& name);
    ~EffectsComponent() override;

    void paint(juce::Graphics& g) override;
    void onResize() override;
    void onIdle() override;
    void refreshAllViews() override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    /** A change of the visibility of the viewport that scrolls the view drops a swap waiting for its second
        click. */
    void componentVisibilityChanged(juce::Component& component) override;

    static constexpr int numColumns = 3;
    static constexpr int firstSlot = 6;

    juce::TextButton& getSelectButton(int column) noexcept { return selectButtons[column]; }
    IconButton& getRemoveButton(int column) noexcept { return removeButtons[column]; }
    IconButton& getSwapButton(int column) noexcept { return swapButtons[column]; }
    KavaroModuleEditor* getSlotEditor(int column) const noexcept { return slotEditors[column]; }
    ModelSelectorComponent& getModelSelector() noexcept { return modelSelector; }
    int getPendingSwapSlot() const noexcept { return pendingSwapSlot; }

private:
    RescaledPicture fadePicture;
    void selectClicked(int column);
    void swapClicked(int column);
    void removeClicked(int column);

    juce::TextButton selectButtons[numColumns];
    IconButton removeButtons[numColumns] = {IconButton(juce::String()), IconButton(juce::String()),
                                            IconButton(juce::String())};
    IconButton swapButtons[numColumns] = {IconButton(juce::String()), IconButton(juce::String()),
                                          IconButton(juce::String())};
    KavaroModuleEditor* slotEditors[numColumns] = {nullptr, nullptr, nullptr};
    ModelSelectorComponent modelSelector;
    int pendingSwapSlot = -1;
};
