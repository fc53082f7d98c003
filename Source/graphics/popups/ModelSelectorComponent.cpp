/*
 * Lays the model list, the empty notice and the disclaimer over a faded background and brings
 * every way of closing to one place. Escape goes through inputAttemptWhenModal, a change message
 * from the list through changeListenerCallback, and both end in close. Whether the notice shows is
 * polled in onIdle from the list's row count, so nothing has to report a change of slot.
 */
#include "graphics/popups/ModelSelectorComponent.h"

#include "graphics/look_and_feel/KavaroLookAndFeel.h"
#include "graphics/resources/BinaryResources.h"

#include <cmath>

const char* const ModelSelectorComponent::noResultsText = "No results found for the specified criteria";
const char* const ModelSelectorComponent::disclaimerText =
    "Disclaimer:\n"
    "All names of amps, pedals, cabinets, microphones, and other gear and/or accessory brands are trademarks "
    "owned by their respective manufacturers and are in no way affiliated with Quorvane.\n"
    "Product names are simply used for the purpose of identifying the hardware that was used as reference "
    "when "
    "creating the digital models.";

// The member columns is declared before list, so this->columns already holds the clamped count
// when the list is built from it; an argument of 0 gives one column.
ModelSelectorComponent::ModelSelectorComponent(KavaroAudioApplication& application, int slot, int columns)
    : AudioApplicationEditor(KavaroViews::processorOf(application), "ModelSelectorView"),
      columns(juce::jmax(1, columns)), list(application, slot, this->columns)
{
    addKeyListener(this);
    list.addChangeListener(this);
    list.getViewport()->setScrollBarsShown(true, false, false, false);

    notice.setText(noResultsText, juce::dontSendNotification);
    notice.setSize(this->columns * referenceWidth, 36);
    notice.setFont(juce::Font(14.0f, juce::Font::italic));
    notice.setJustificationType(juce::Justification::centred);

    disclaimer.setText(disclaimerText, juce::dontSendNotification);
    disclaimer.setSize(this->columns * 1400, 72);
    disclaimer.setFont(juce::Font(KavaroLookAndFeelImpl::Fonts::getDefaultFontItalic()).withHeight(14.0f));

    addAndMakeVisible(list);
    // Added hidden; onIdle shows it once the list turns out to have no rows.
    addChildComponent(notice);
    addAndMakeVisible(disclaimer);
    setReferenceSize(this->columns * referenceWidth, referenceHeight);
}

ModelSelectorComponent::~ModelSelectorComponent()
{
    list.removeChangeListener(this);
    removeKeyListener(this);
}

void ModelSelectorComponent::setSlotId(int newSlot)
{
    list.setSlotId(newSlot);
}

void ModelSelectorComponent::close()
{
    // The order matters little to the opener, since sendChangeMessage delivers later from the
    // message loop: by then the modal state has been left and the overlay is hidden.
    exitModalState(0);
    setVisible(false);
    sendChangeMessage();
}

void ModelSelectorComponent::inputAttemptWhenModal()
{
    close();
}

bool ModelSelectorComponent::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    // Returning false lets other keys travel on to further listeners and parent components.
    if (key != juce::KeyPress(juce::KeyPress::escapeKey))
        return false;
    inputAttemptWhenModal();
    return true;
}

void ModelSelectorComponent::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source == &list)
        close();
}

void ModelSelectorComponent::onIdle()
{
    notice.setVisible(list.getNumRows() == 0);
}

void ModelSelectorComponent::onResize()
{
    auto* helper = getResizeHelper();
    // Without a helper there is no ratio to scale by, so the layout is left as it is.
    if (helper == nullptr)
        return;
    const double ratio = helper->getRatio();
    helper->setCenter(list, 800, 270);
    helper->setCenter(notice, columns * referenceWidth * columns / 2, 140);
    helper->setCenter(disclaimer, 800, 590);
    helper->resizeLabelFont(disclaimer, 18.0f);
    // The list's row height is set in real pixels and must follow the ratio by hand: 180 reference
    // units become 90 pixels at a ratio of 0.5.
    list.setRowHeight(static_cast<int>(std::floor(180.0 * ratio)));
    for (int column = 1; column <= columns; ++column)
        list.getHeader().setColumnWidth(column,
                                        static_cast<int>(std::floor(referenceWidth * columns * ratio)));
}

void ModelSelectorComponent::paint(juce::Graphics& g)
{
    fadePicture.draw(g, getLocalBounds(), "BackgroundFade.png", true,
                     [](juce::Graphics& picture, juce::Rectangle<float> bounds)
                     {
                         // The theme colour goes down first, so it shows through wherever the
                         // stretched image is not opaque.
                         picture.fillAll(KavaroLookAndFeelImpl::getThemeBackgroundColour());
                         picture.drawImage(BinaryResources::getImage("BackgroundFade.png"), bounds,
                                           juce::RectanglePlacement::stretchToFit, false);
                     });
}
