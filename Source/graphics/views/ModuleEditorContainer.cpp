#include "graphics/views/ModuleEditorContainer.h"

#include "graphics/views/ViewSupport.h"

ModuleEditorContainer::~ModuleEditorContainer()
{
    setViewport(nullptr);
}

void ModuleEditorContainer::setViewport(juce::Viewport* newViewport)
{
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
            view.removeChildComponent(editors[i]);
            editors[i] = nullptr;
        }
    for (int i = 0; i < count; ++i)
    {
        editors[i] = getSlotEditorOf(slots[i]);
        if (editors[i] != nullptr)
        {
            editors[i]->resizeToReferenceSize();
            view.addAndMakeVisible(editors[i], 0);
        }
    }
}
