#pragma once

#include "engine/slots/KavaroModule.h"
#include "graphics/modules/KavaroModuleEditor.h"

#include <memory>

/** The user interface's side of a slot instance's editor: it owns the model's panel (a KavaroModuleEditor
    subclass, which the slot views show at its reference size) and does for the engine what the engine may not
    do itself without JUCE. The panel is made the first time it is asked for, not with the handle: a slot
    instance plays as soon as its processors are built, and a view that shows a model chosen for the first
    time asks for the panel once its pictures are decoded (the window's ModelArtPrefetch). What the engine
    hands over before that (the processors, the main window, the one the changes go to) reaches the panel
    when it is made. Message thread only. */
class ModuleEditorHandle final : public KavaroModuleEditorHandle
{
public:
    using PanelMaker = std::unique_ptr<KavaroModuleEditor> (*)();

    ModuleEditorHandle(Kavaro::Model::Value model, PanelMaker makePanel);
    ~ModuleEditorHandle() override;

    void reportTo(KavaroSlotEditing* editing) override;
    void attachProcessors(Pyravin::ProgrammableComponent& first,
                          Pyravin::ProgrammableComponent& second) override;
    void setMasterEditor(Pyravin::juce_ext::AudioApplicationEditor* masterEditor) override;

    Kavaro::Model::Value getModel() const noexcept { return model; }
    /** Whether the panel has been made already. */
    bool hasEditor() const noexcept { return editor != nullptr; }
    /** The panel, made on the first call. */
    KavaroModuleEditor& getEditor() const;
    /** The panel's reference size: 1600 x 900 for the amplifiers, 533 x 533 for pedals and effects. */
    juce::Rectangle<int> getReferenceBounds() const { return getEditor().getReferenceBounds(); }

    /** The panel behind a slot instance's handle (made now if it was not), or null (no handle, or one made
        elsewhere). */
    static KavaroModuleEditor* editorOf(const KavaroModuleEditorHandle* handle);

private:
    Kavaro::Model::Value model;
    PanelMaker makePanel;
    // What the panel is given when it is made.
    Pyravin::ProgrammableComponent* firstProcessor = nullptr;
    Pyravin::ProgrammableComponent* secondProcessor = nullptr;
    Pyravin::juce_ext::AudioApplicationEditor* masterEditor = nullptr;
    KavaroSlotEditing* slotEditing = nullptr;
    // Made on the first request, which may come through a const handle.
    mutable std::unique_ptr<KavaroModuleEditor> editor;
};
