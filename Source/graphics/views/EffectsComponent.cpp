/*
 * Turns clicks on the swap, select and remove buttons above three columns of model editors into
 * changes of the controller's slots. The handlers take a column from 0 to 2 and add firstSlot to
 * get the slot number. After a move, a removal or a message from the model selector,
 * refreshAllViews hosts the slot editors afresh and repeats the layout. onIdle polls the
 * controller for button texts, colours and enabled states, and pendingSwapSlot carries a
 * half-finished swap from one click to the next.
 */
#include "graphics/views/EffectsComponent.h"

#include "graphics/look_and_feel/KavaroLookAndFeel.h"
#include "graphics/resources/BinaryResources.h"
#include "juce_ext/AudioApplication.h"

EffectsComponent::EffectsComponent(KavaroAudioApplication& application, const juce::String& name)
    : AudioApplicationEditor(KavaroViews::processorOf(application), name),
      ModuleEditorContainer(application.getController()), modelSelector(application, firstSlot, 1)
{
    for (int i = 0; i < numColumns; ++i)
    {
        selectButtons[i].setSize(200, 36);
        swapButtons[i].setIcon(BinaryResources::getImage("IconSwap.png"), 0.75f);
        swapButtons[i].setSize(36, 36);
        removeButtons[i].setIcon(BinaryResources::getImage("IconClose.png"), 0.75f);
        removeButtons[i].setSize(36, 36);
        // Each handler copies i, since the loop variable is gone by the time a click arrives.
        swapButtons[i].onClick = [this, i] { swapClicked(i); };
        selectButtons[i].onClick = [this, i] { selectClicked(i); };
        removeButtons[i].onClick = [this, i] { removeClicked(i); };
        removeButtons[i].setTitle("Remove Slot " + juce::String(i + 1) + " Model");
        swapButtons[i].setTitle("Swap Slot " + juce::String(i + 1) + " Model");
        // The slot controls are shown: effect slots are filled, moved and emptied here.
        addAndMakeVisible(selectButtons[i]);
        addAndMakeVisible(swapButtons[i]);
        addAndMakeVisible(removeButtons[i]);
    }
    modelSelector.addChangeListener(this);
    addChildComponent(modelSelector, -1);
    setReferenceSize(1600, 900);
}

EffectsComponent::~EffectsComponent()
{
    modelSelector.removeChangeListener(this);
}

void EffectsComponent::paint(juce::Graphics& g)
{
    fadePicture.draw(g, getLocalBounds(), "BackgroundFade.png", false,
                     [](juce::Graphics& picture, juce::Rectangle<float> bounds) {
                         picture.drawImage(BinaryResources::getImage("BackgroundFade.png"), bounds,
                                           juce::RectanglePlacement::stretchToFit, false);
                     });
}

void EffectsComponent::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;
    const int width = helper->getReferenceWidth();
    for (int i = 0; i < numColumns; ++i)
    {
        // Integer division: at a width of 1600 the centres are 266, 799 and 1332. The offset of
        // 126 is half the select button (100), a gap of 8 and half an icon button (18).
        const int centre = width / 6 + i * (width / 3);
        helper->setCenter(swapButtons[i], centre - 126, 140);
        helper->setCenter(selectButtons[i], centre, 140);
        helper->setCenter(removeButtons[i], centre + 126, 140);
        if (slotEditors[i] != nullptr)
            helper->setCenter(*slotEditors[i], centre, 420);
    }
}

void EffectsComponent::refreshAllViews()
{
    static constexpr int slots[numColumns] = {firstSlot, firstSlot + 1, firstSlot + 2};
    hostSlotEditors(*this, slots, slotEditors, numColumns);
    // The editor pointers may have changed, so the layout must run again to place them.
    onResize();
}

void EffectsComponent::onIdle()
{
    for (int i = 0; i < numColumns; ++i)
    {
        // A slot plays, and is named, while its panel still waits for its pictures.
        const auto* instance = getController().getInstance(firstSlot + i);
        const bool filled =
            instance != nullptr && (slotEditors[i] != nullptr || isPanelWaiting(firstSlot + i));
        // With no swap waiting, a column must be filled to start one. Once a source is chosen all
        // three buttons are enabled: an empty column can receive the module, and the source must
        // stay clickable to cancel.
        auto& swap = swapButtons[i];
        if (pendingSwapSlot == -1)
        {
            swap.setEnabled(filled);
            swap.setAlpha(filled ? 1.0f : 0.4f);
            swap.setColour(juce::TextButton::buttonColourId,
                           KavaroLookAndFeelImpl::getThemeBackgroundColour());
        }
        else
        {
            swap.setEnabled(true);
            swap.setAlpha(1.0f);
            swap.setColour(juce::TextButton::buttonColourId,
                           (pendingSwapSlot == i ? KavaroLookAndFeelImpl::getThemeSecondaryColour()
                                                 : KavaroLookAndFeelImpl::getThemePrimaryColour())
                               .withAlpha(0.4f));
        }
        if (filled)
            selectButtons[i].setButtonText(
                Pyravin::juce_ext::toJuceString(instance->getProcessor(0).getName()));
        else
            selectButtons[i].setButtonText("Select...");
        if (slotEditors[i] != nullptr)
            slotEditors[i]->idle(false);
        removeButtons[i].setEnabled(filled);
        removeButtons[i].setAlpha(filled ? 1.0f : 0.4f);
    }
    modelSelector.idle(false);
}

void EffectsComponent::selectClicked(int column)
{
    auto* helper = getResizeHelper();
    juce::Viewport* viewport = getViewport();
    if (viewport != nullptr && helper != nullptr)
    {
        // The view area is in scaled pixels while the helper takes reference units. At a height of
        // 450 the ratio is 0.5, so a visible area centred on x = 400 gives 800.
        const double ratio = getHeight() / 900.0;
        const auto area = viewport->getViewArea();
        // Between the window's header and the slot controls' top edge: higher up, the header's controls would
        // lie over the first row; lower down, the slot controls would show above the selector.
        helper->setCenter(modelSelector, static_cast<int>((area.getX() + area.getWidth() / 2) / ratio),
                          900 / 2 + 90);
    }
    modelSelector.setVisible(true);
    modelSelector.setSlotId(firstSlot + column);
    // Returns at once; the outcome arrives later in changeListenerCallback. The last argument
    // stops JUCE from deleting the selector, which is a member.
    modelSelector.enterModalState(true, nullptr, false);
    if (viewport != nullptr)
    {
        // The selector was centred on the part now visible, so scrolling is locked until
        // changeListenerCallback restores it.
        viewport->setScrollBarsShown(false, false, false, false);
        viewport->setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::never);
    }
}

// A second click on the same column just cancels. Column 0 followed by column 2 calls
// moveModule(6, 8).
void EffectsComponent::swapClicked(int column)
{
    if (pendingSwapSlot == -1)
    {
        pendingSwapSlot = column;
        return;
    }
    if (pendingSwapSlot != column)
    {
        getController().moveModule(pendingSwapSlot + firstSlot, column + firstSlot);
        refreshAllViews();
    }
    pendingSwapSlot = -1;
}

void EffectsComponent::removeClicked(int column)
{
    getController().removeModule(firstSlot + column);
    refreshAllViews();
}

void EffectsComponent::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source != &modelSelector)
        return;
    refreshAllViews();
    if (juce::Viewport* viewport = getViewport())
    {
        // Horizontal scrolling returns with its bar; vertical scrolling is allowed without one.
        viewport->setScrollBarsShown(false, true, true, false);
        viewport->setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::all);
    }
}

void EffectsComponent::componentVisibilityChanged(juce::Component& component)
{
    if (&component == getViewport())
        pendingSwapSlot = -1;
}
