#pragma once

#include "graphics/popups/ModelSelectorComponent.h"
#include "graphics/views/ModuleEditorContainer.h"
#include "graphics/views/ViewSupport.h"
#include "pyravin_gui_basics/editors/AudioApplicationEditor.h"

/** The view of the amplifier slot (slot 4): the amplifier's model editor fills the view; in front of it the
    model button names the model (or reads "Select...") and opens the model selector for slot 4. */
class AmplifierComponent : public Pyravin::juce_ext::AudioApplicationEditor, public ModuleEditorContainer
{
public:
    AmplifierComponent(KavaroAudioApplication& application, const juce::String& name);
    ~AmplifierComponent() override;

    void paint(juce::Graphics&) override {}
    void onIdle() override;
    void onResize() override;
    void refreshAllViews() override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    juce::TextButton& getModelButton() noexcept { return modelButton; }
    ModelSelectorComponent& getModelSelector() noexcept { return modelSelector; }
    KavaroModuleEditor* getAmpEditor() const noexcept { return ampEditor; }

    static constexpr int slot = 4;

private:
    juce::TextButton modelButton;
    KavaroModuleEditor* ampEditor = nullptr;
    ModelSelectorComponent modelSelector;
};
