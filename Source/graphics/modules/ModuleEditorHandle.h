#pragma once

#include "engine/slots/KavaroModule.h"
#include "graphics/modules/KavaroModuleEditor.h"

#include <memory>

/** The user interface's side of a slot instance's editor: it owns the model's panel (a KavaroModuleEditor
    subclass, which the slot views show at its reference size) and does for the engine what the engine may not
    do itself without JUCE. */
class ModuleEditorHandle final : public KavaroModuleEditorHandle
{
public:
    explicit ModuleEditorHandle(std::unique_ptr<KavaroModuleEditor> editor);
    ~ModuleEditorHandle() override;

    void reportTo(KavaroSlotEditing* editing) override { editor->reportTo(editing, this); }
    void attachProcessors(Pyravin::ProgrammableComponent& first,
                          Pyravin::ProgrammableComponent& second) override;
    void setMasterEditor(Pyravin::juce_ext::AudioApplicationEditor* masterEditor) override;

    KavaroModuleEditor& getEditor() const noexcept { return *editor; }
    /** The panel's reference size: 1600 x 900 for the amplifiers, 533 x 533 for pedals and effects. */
    juce::Rectangle<int> getReferenceBounds() const { return editor->getReferenceBounds(); }

    /** The panel behind a slot instance's handle, or null (no handle, or one made elsewhere). */
    static KavaroModuleEditor* editorOf(const KavaroModuleEditorHandle* handle) noexcept;

private:
    std::unique_ptr<KavaroModuleEditor> editor;
};
