/*
 * Shows the editors of three chain slots side by side over a stretched background picture.
 * refreshAllViews fetches the editors and then lays them out, since a newly hosted editor has no
 * place yet. The idle and layout steps walk the same slotEditors array, where null marks a slot
 * with nothing to show.
 */
#include "graphics/views/StompboxesComponent.h"

#include "graphics/resources/BinaryResources.h"

StompboxesComponent::StompboxesComponent(KavaroAudioApplication& application, const juce::String& name)
    : AudioApplicationEditor(KavaroViews::processorOf(application), name),
      ModuleEditorContainer(application.getController())
{
    setReferenceSize(1600, 900);
}

StompboxesComponent::~StompboxesComponent() = default;

void StompboxesComponent::refreshAllViews()
{
    static constexpr int slots[numSlots] = {0, 1, 2};
    hostSlotEditors(*this, slots, slotEditors, numSlots);
    onResize();
}

void StompboxesComponent::paint(juce::Graphics& g)
{
    fadePicture.draw(g, getLocalBounds(), "BackgroundFade.png", false,
                     [](juce::Graphics& picture, juce::Rectangle<float> bounds) {
                         picture.drawImage(BinaryResources::getImage("BackgroundFade.png"), bounds,
                                           juce::RectanglePlacement::stretchToFit, false);
                     });
}

void StompboxesComponent::onIdle()
{
    for (auto* editor : slotEditors)
        if (editor != nullptr)
            editor->idle(false);
}

void StompboxesComponent::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;
    const int width = helper->getReferenceWidth();
    // The divisions are whole-number ones: a reference width of 1600 gives 266 and 533, so the
    // centres lie at 266, 799 and 1332.
    for (int i = 0; i < numSlots; ++i)
        if (slotEditors[i] != nullptr)
            helper->setCenter(*slotEditors[i], width / 6 + i * (width / 3), 420);
}
