#pragma once

#include "graphics/popups/ModelSelectorTableListBox.h"
#include "graphics/resources/RescaledPicture.h"
#include "graphics/views/ViewSupport.h"
#include "pyravin_gui_basics/editors/AudioApplicationEditor.h"

/**
 * The overlay in which the user chooses the model of one slot: the models that fit the slot as picture rows,
 * a notice when none does, and the trademark disclaimer, over the faded background. Its opener (a slot view)
 * holds it as a hidden child, sets the slot with setSlotId and enters its modal state.
 *
 * It closes on a choice (after the list has put the model into the slot), on a press on the list below the
 * last row, on Escape and on a press outside it; every close leaves the modal state, hides it and sends one
 * change message, on which the opener refreshes itself. Reference canvas (columns x 1600) x 840.
 */
class ModelSelectorComponent : public Pyravin::juce_ext::AudioApplicationEditor,
                               public juce::ChangeListener,
                               public juce::ChangeBroadcaster,
                               public juce::KeyListener
{
public:
    ModelSelectorComponent(KavaroAudioApplication& application, int slot, int columns);
    ~ModelSelectorComponent() override;

    /** The slot the list shows and fills from now on. */
    void setSlotId(int newSlot);
    int getSlotId() const noexcept { return list.getSlotId(); }

    void paint(juce::Graphics& g) override;
    void inputAttemptWhenModal() override;
    void onIdle() override;
    void onResize() override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    using juce::Component::keyPressed;
    bool keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent) override;

    /** Leaves the modal state, hides the selector and tells the opener. */
    void close();

    ModelSelectorTableListBox& getList() noexcept { return list; }
    const juce::Label& getNotice() const noexcept { return notice; }
    const juce::Label& getDisclaimer() const noexcept { return disclaimer; }

    static const char* const noResultsText;
    static const char* const disclaimerText;
    static constexpr int referenceWidth = 1600;
    static constexpr int referenceHeight = 840;

private:
    RescaledPicture fadePicture;
    const int columns;
    juce::Label notice;
    juce::Label disclaimer;
    ModelSelectorTableListBox list;
};
