/*
 * Shows the panel of one amplifier slot with a button that opens the model selector over it. A
 * change message from the selector rebuilds the panel and lays the view out again, while onIdle
 * keeps the button's text in step with the slot.
 */
#include "graphics/views/AmplifierComponent.h"

#include "juce_ext/AudioApplication.h"

AmplifierComponent::AmplifierComponent(KavaroAudioApplication& application, const juce::String& name)
    : AudioApplicationEditor(KavaroViews::processorOf(application), name),
      ModuleEditorContainer(application.getController()), modelButton(juce::String()),
      modelSelector(application, slot, 1)
{
    modelButton.setSize(260, 36);
    modelButton.onClick = [this]
    {
        modelSelector.setVisible(true);
        // Takes the keyboard focus and has no callback. The last argument must stay false: the
        // selector is a member, so JUCE must not delete it when it is dismissed.
        modelSelector.enterModalState(true, nullptr, false);
    };
    modelSelector.addChangeListener(this);
    addAndMakeVisible(modelButton);
    addChildComponent(modelSelector);
    setReferenceSize(1600, 900);
}

AmplifierComponent::~AmplifierComponent()
{
    modelSelector.removeChangeListener(this);
}

void AmplifierComponent::refreshAllViews()
{
    static constexpr int slots[1] = {slot};
    hostSlotEditors(*this, slots, &ampEditor, 1);
    // A newly hosted panel has no position yet, and no resize need follow, so the layout is run
    // here.
    onResize();
}

void AmplifierComponent::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source == &modelSelector)
        refreshAllViews();
}

void AmplifierComponent::onIdle()
{
    // The model plays, and is named, while its panel still waits for its pictures.
    const auto* instance = getController().getInstance(slot);
    if (instance != nullptr && (ampEditor != nullptr || isPanelWaiting(slot)))
        modelButton.setButtonText(Pyravin::juce_ext::toJuceString(instance->getProcessor(0).getName()));
    else
        modelButton.setButtonText("Select...");
    // The panel can be absent, while the selector is a member and is idled on every call.
    if (ampEditor != nullptr)
        ampEditor->idle(false);
    modelSelector.idle(false);
}

void AmplifierComponent::onResize()
{
    auto* helper = getResizeHelper();
    // Without a helper there are no reference coordinates to place anything in.
    if (helper == nullptr)
        return;
    const int width = helper->getReferenceWidth();
    const int height = helper->getReferenceHeight();
    helper->setCenter(modelButton, width / 2, 236);
    // In the 1600 by 900 reference size this is (800, 550), 100 below the panel's centre.
    helper->setCenter(modelSelector, width / 2, height / 2 + 100);
    if (ampEditor != nullptr)
        helper->setCenter(*ampEditor, width / 2, height / 2);
}
