#include "graphics/views/ModuleEditorContainer.h"

#include "graphics/views/ViewSupport.h"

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
