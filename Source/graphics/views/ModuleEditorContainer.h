#pragma once

#include "engine/slots/KavaroController.h"
#include "graphics/modules/KavaroModuleEditor.h"
#include "graphics/resources/ModelArtPrefetch.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The mix-in of the views that show the model editors of chain slots (stompboxes, amplifier, effects): the
    slot controller through which a view reads its slots, the change-listener role (a view hears its model
    selector close) and the component-listener role (a view hears the viewport that shows it). The editors
    belong to the controller's slot instances; a view only parents them. Message thread only. */
class ModuleEditorContainer : public juce::ChangeListener, public juce::ComponentListener
{
public:
    explicit ModuleEditorContainer(KavaroController& controller) : controller(controller) {}
    ~ModuleEditorContainer() override;

    KavaroController& getController() const noexcept { return controller; }

    /** The viewport that shows the view (not owned, or null); the view listens to it. */
    void setViewport(juce::Viewport* newViewport);
    juce::Viewport* getViewport() const noexcept { return viewport; }

    /** The window's decoder of model pictures (not owned, or null). While its thread runs, a panel not made
        yet is shown once the decoder has its model's pictures: until then the slot's place shows the view's
        own background, and the slot plays all the same. */
    void setModelArt(ModelArtPrefetch* art) noexcept { modelArt = art; }

    void changeListenerCallback(juce::ChangeBroadcaster*) override {}
    /** Re-reads the slots the view shows and lays it out again. */
    virtual void refreshAllViews() {}

protected:
    /** The model editor that the slot's instance holds now, or null. */
    virtual KavaroModuleEditor* getSlotEditorOf(int slot) const;

    /** The editor-hosting steps for the given slots: the editors shown so far leave the view (they are not
        deleted); then, slot by slot, the editor of the slot's instance, when it has one, takes its own
        reference size and joins the view at the back, behind the view's own controls and popups. An editor
        waiting for its pictures (setModelArt) stays out; the view refreshes again when they are decoded. */
    void hostSlotEditors(juce::Component& view, const int* slots, KavaroModuleEditor** editors, int count);

    /** Whether the slot's instance plays while its panel waits for its pictures (shown as a filled slot). */
    bool isPanelWaiting(int slot) const noexcept
    {
        return slot >= 0 && slot < KavaroController::numSlots && panelWaiting[slot];
    }

private:
    /** Whether the slot's panel is not made yet and waits for its pictures, which the decoder was asked for.
     */
    bool waitsForPictures(juce::Component& view, int slot);

    KavaroController& controller;
    juce::Viewport* viewport = nullptr;
    ModelArtPrefetch* modelArt = nullptr;
    bool panelWaiting[KavaroController::numSlots] = {};
};
