/*
 * Keeps what the engine hands over in plain pointers it does not own and forwards it at once when
 * a panel exists; otherwise getEditor passes the stored values on as it builds the panel. Each
 * setter stores before it forwards, so it may be called before or after the panel is made, and a
 * later call replaces the value kept.
 */
#include "graphics/modules/ModuleEditorHandle.h"

ModuleEditorHandle::ModuleEditorHandle(Kavaro::Model::Value model, PanelMaker makePanel)
    : model(model), makePanel(makePanel)
{
}

ModuleEditorHandle::~ModuleEditorHandle() = default;

void ModuleEditorHandle::reportTo(KavaroSlotEditing* editing)
{
    slotEditing = editing;
    if (editor != nullptr)
        editor->reportTo(editing, this);
}

void ModuleEditorHandle::attachProcessors(Pyravin::ProgrammableComponent& first,
                                          Pyravin::ProgrammableComponent& second)
{
    firstProcessor = &first;
    secondProcessor = &second;
    if (editor == nullptr)
        return;
    // Cleared first, so that a second pair replaces the earlier one instead of joining it.
    editor->resetControlledInstances();
    editor->addControlledInstance(&first);
    editor->addControlledInstance(&second);
}

void ModuleEditorHandle::setMasterEditor(Pyravin::juce_ext::AudioApplicationEditor* newMasterEditor)
{
    masterEditor = newMasterEditor;
    if (editor != nullptr)
        editor->setMasterEditor(newMasterEditor);
}

KavaroModuleEditor& ModuleEditorHandle::getEditor() const
{
    if (editor == nullptr)
    {
        // In the order the engine hands them over: the processors, the main window, the one reported to.
        editor = makePanel();
        if (firstProcessor != nullptr && secondProcessor != nullptr)
        {
            editor->addControlledInstance(firstProcessor);
            editor->addControlledInstance(secondProcessor);
        }
        editor->setMasterEditor(masterEditor);
        editor->reportTo(slotEditing, this);
    }
    return *editor;
}

KavaroModuleEditor* ModuleEditorHandle::editorOf(const KavaroModuleEditorHandle* handle)
{
    // The cast turns a null handle and another class's handle alike into null.
    const auto* own = dynamic_cast<const ModuleEditorHandle*>(handle);
    return own != nullptr ? &own->getEditor() : nullptr;
}
