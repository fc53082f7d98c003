/*
 * Moves the model editors of chain slots in and out of a view and keeps track of the slots whose
 * panels still wait for decoded pictures. hostSlotEditors clears the view's places first, then
 * asks waitsForPictures about a slot before it fetches that slot's editor. The order matters
 * because fetching makes an editor that does not exist yet. When the pictures arrive, the callback
 * runs refreshAllViews, through which the view hosts its slots again.
 */
#include "graphics/views/ModuleEditorContainer.h"

#include "graphics/modules/ModuleEditorHandle.h"
#include "graphics/views/ViewSupport.h"

ModuleEditorContainer::~ModuleEditorContainer()
{
    setViewport(nullptr);
}

void ModuleEditorContainer::setViewport(juce::Viewport* newViewport)
{
    // Leaving the old viewport first means it keeps no pointer to this listener, which the
    // destructor relies on when it passes null.
    if (viewport != nullptr)
        viewport->removeComponentListener(this);
    viewport = newViewport;
    if (viewport != nullptr)
        viewport->addComponentListener(this);
}

KavaroModuleEditor* ModuleEditorContainer::getSlotEditorOf(int slot) const
{
    return KavaroViews::editorOf(controller.getInstance(slot));
}

void ModuleEditorContainer::hostSlotEditors(juce::Component& view, const int* slots,
                                            KavaroModuleEditor** editors, int count)
{
    for (int i = 0; i < count; ++i)
        if (editors[i] != nullptr)
        {
            // All old editors leave before a new one joins, so an editor that changed places is
            // not removed after it was added.
            view.removeChildComponent(editors[i]);
            editors[i] = nullptr;
        }
    for (int i = 0; i < count; ++i)
    {
        panelWaiting[slots[i]] = waitsForPictures(view, slots[i]);
        editors[i] = panelWaiting[slots[i]] ? nullptr : getSlotEditorOf(slots[i]);
        if (editors[i] != nullptr)
        {
            editors[i]->resizeToReferenceSize();
            view.addAndMakeVisible(editors[i], 0);
        }
    }
}

bool ModuleEditorContainer::waitsForPictures(juce::Component& view, int slot)
{
    const KavaroModule::Instance* instance = controller.getInstance(slot);
    const auto* handle =
        instance != nullptr ? dynamic_cast<const ModuleEditorHandle*>(instance->getEditor()) : nullptr;
    if (handle == nullptr || handle->hasEditor() || modelArt == nullptr)
        return false;
    // Whatever the slot holds by then is shown: a later choice wins.
    return modelArt->request(handle->getModel(),
                             [this, shown = juce::Component::SafePointer<juce::Component>(&view)]
                             {
                                 // The decoder may answer after the view is gone. The pointer is
                                 // tested before this is used, so the view passed in must not
                                 // outlive this container.
                                 if (shown != nullptr)
                                     refreshAllViews();
                             });
}
