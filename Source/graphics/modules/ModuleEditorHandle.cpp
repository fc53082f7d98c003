#include "graphics/modules/ModuleEditorHandle.h"

ModuleEditorHandle::ModuleEditorHandle(std::unique_ptr<KavaroModuleEditor> editorToOwn)
    : editor(std::move(editorToOwn))
{
}

ModuleEditorHandle::~ModuleEditorHandle() = default;

void ModuleEditorHandle::attachProcessors(Pyravin::ProgrammableComponent& first,
                                          Pyravin::ProgrammableComponent& second)
{
    editor->resetControlledInstances();
    editor->addControlledInstance(&first);
    editor->addControlledInstance(&second);
}

void ModuleEditorHandle::setMasterEditor(Pyravin::juce_ext::AudioApplicationEditor* masterEditor)
{
    editor->setMasterEditor(masterEditor);
}

KavaroModuleEditor* ModuleEditorHandle::editorOf(const KavaroModuleEditorHandle* handle) noexcept
{
    const auto* own = dynamic_cast<const ModuleEditorHandle*>(handle);
    return own != nullptr ? &own->getEditor() : nullptr;
}
