// The main window's painting and layout: the background picture, and the header's controls, the views and
// the footer placed in reference coordinates (1600 x 900) that the resize helper scales with the window.

#include "graphics/KavaroAudioApplicationEditor.h"
#include "graphics/look_and_feel/KavaroLookAndFeel.h"
#include "graphics/resources/BinaryResources.h"

// A picture that cannot be had comes back as an invalid image; the area is then filled with the
// theme's colour instead of being left unpainted.
void KavaroAudioApplicationEditor::paint(juce::Graphics& g)
{
    painted = true;
    backgroundPicture.draw(g, getLocalBounds(), "Background.png", false,
                           [](juce::Graphics& picture, juce::Rectangle<float> bounds)
                           {
                               const juce::Image background = BinaryResources::getImage("Background.png");
                               if (background.isValid())
                                   picture.drawImage(background, bounds, juce::RectanglePlacement::stretchToFit,
                                                     false);
                               else
                                   picture.fillAll(KavaroLookAndFeelImpl::getThemeBackgroundColour());
                           });
}

void KavaroAudioApplicationEditor::onResize()
{
    auto* helper = getResizeHelper();
    // Without a helper nothing is placed, not even the resize corner at the end.
    if (helper == nullptr)
        return;
    // Integer division gives 266, so 4 * w6 is 1064. The logo's centre lies midway between the
    // right edge of nextPresetButton, 266 + 240 = 506, and the left edge of bpmLabel, 1064 - 36 =
    // 1028: (506 + 1028) / 2 = 767. Moving either control means changing this sum too.
    constexpr int w6 = referenceWidth / 6;
    // The logo's centre: the free middle of the header, between the preset and the tempo controls.
    constexpr int logoCentreX = (w6 + 240 + 4 * w6 - 36) / 2;
    constexpr int logoCentreY = 54;

    for (juce::Component* child :
         std::initializer_list<juce::Component*>{&stompboxesViewport, &stompboxesView, &amplifierView,
                                                 &cabinetView, &effectsViewport, &effectsView, &footer})
        helper->setPosition(*child, 0, 0);

    struct Place
    {
        juce::Component& control;
        int width, height, x, y;
        // Zero means that the loop leaves the font alone. A row with another value must hold a
        // juce::Label, because the cast in the loop is unchecked.
        float font;
    };
    const Place places[] = {
        {resizeButton, 36, 36, 36, 54, 0.0f},
        {presetsLabel, 348, 36, w6 + 24, 20, 0.0f},
        {tempoLabel, 348, 36, 4 * w6 + 20, 20, 16.0f},
        {previousPresetButton, 36, 36, w6 - 174, 54, 0.0f},
        {nextPresetButton, 36, 36, w6 + 222, 54, 0.0f},
        {presetSelector, 348, 36, w6 + 24, 54, 0.0f},
        {undoButton, 72, 28, w6 + 70, 98, 0.0f},
        {redoButton, 72, 28, w6 + 162, 98, 0.0f},
        {routingLabel, 220, 36, 5 * w6 - 24, 20, 0.0f},
        {routingSelector, 220, 36, 5 * w6 - 24, 54, 0.0f},
        {bpmLabel, 64, 36, 4 * w6 - 4, 54, 16.0f},
        {tapTempoButton, 44, 36, 4 * w6 + 54, 54, 0.0f},
        {routingLockButton, 36, 36, referenceWidth - 160, 54, 0.0f},
        {userManualButton, 36, 36, referenceWidth - 36, 54, 0.0f},
        {versionLabel, 164, 20, referenceWidth - 94, 20, 14.0f},
        {updateButton, 36, 36, referenceWidth - 116, 54, 0.0f},
    };
    for (const Place& place : places)
    {
        // The reference size is set just while the helper does not yet remember the control; on
        // later calls the size is left to the helper.
        if (!helper->isRemembered(place.control))
            place.control.setSize(place.width, place.height);
        if (auto* label = dynamic_cast<juce::Label*>(&place.control))
        {
            // Long text may be squeezed to half its width before it is cut.
            label->setMinimumHorizontalScale(0.5f);
            label->setJustificationType(label == &versionLabel ? juce::Justification::right
                                                               : juce::Justification::centred);
        }
        // x and y are centres: presetSelector, 348 wide at 290, spans 116 to 464 and leaves 6
        // units to the button on either side.
        helper->setCenter(place.control, place.x, place.y);
        if (place.font > 0.0f)
            helper->resizeLabelFont(static_cast<juce::Label&>(place.control), place.font);
    }
    updateButton.setIconScalingFactor(0.75f);
    helper->setCenter(updateNotice, referenceWidth / 2, referenceHeight / 2);
    helper->setCenter(logo, logoCentreX, logoCentreY);

    helper->resizeLabelFont(presetsLabel, 16.0f);
    helper->resizeLabelFont(routingLabel, 16.0f);

    // Set in the window's own pixels, not through the helper, so the corner stays 16 x 16 at each
    // scale.
    resizer.setBounds(getWidth() - 16, getHeight() - 16, 16, 16);
}
