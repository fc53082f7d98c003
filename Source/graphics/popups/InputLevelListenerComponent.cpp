/*
 * Runs the popup that sets the input level from the player's own signal. While it is visible, each
 * idle tick compares the application's input peak with the largest one so far; a new maximum is
 * turned into a level for the chosen pickup type and written to the session. The meter, knob and
 * text only display: they are refreshed from the application on each tick. Showing the popup or
 * choosing another pickup type starts the search for the peak afresh.
 */
#include "graphics/popups/InputLevelListenerComponent.h"

#include "graphics/look_and_feel/KavaroLookAndFeel.h"
#include "graphics/resources/BinaryResources.h"

#include <cmath>

namespace
{
using Session = KavaroAudioApplication::Metadata::Session;
using Fonts = KavaroLookAndFeelImpl::Fonts;

const char* const instructionText =
    "1. Select your pickup type\n\n"
    "2. Set your guitar volume potentiometer to max\n\n"
    "3. Adjust your soundcard input level to peak around -6dB\n\n"
    "4. Play a few chords (5-10 seconds), the software will automatically adjust the Input Level for best "
    "performances";

/** "InputLevel" v stands for the input level 24v - 12 dB. */
constexpr float levelRangeDb = 24.0f;
// With the range above, a stored value of 0.5 means 24 x 0.5 - 12 = 0 dB, and 1 means +12 dB.
constexpr float lowestLevelDb = -12.0f;
// Taken off the computed gain, so that the loudest peak comes to lie 6 dB below the reference
// level.
constexpr float headroomDb = 6.0f;

} // namespace

InputLevelListenerComponent::InputLevelListenerComponent(KavaroAudioApplication& app)
    : BasePopupComponent(KavaroViews::processorOf(app), "InputLevelListenerView"),
      closeButton(BinaryResources::getImage("IconClose.png"), 0.75f, {}),
      levelMeter(KavaroLookAndFeelImpl::getThemeSecondaryColour(),
                 KavaroLookAndFeelImpl::getThemeSecondaryColour().withBrightness(0.2f), 48, {}),
      levelKnob(BinaryResources::getImage("KnobDefault.png"), 111, false, {}), application(app)
{
    title.setText("Input Level Listener", juce::dontSendNotification);
    title.setJustificationType(juce::Justification::centred);
    title.setFont(juce::Font(Fonts::getDefaultFontBold()).withHeight(20.0f));
    title.setAccessible(false);

    closeButton.setTitle("Close window");
    // Escape acts as a click on the close button and so hides the popup.
    closeButton.addShortcut(juce::KeyPress(juce::KeyPress::escapeKey));
    closeButton.onClick = [this] { setVisible(false); };

    // Meter and knob are displays here; disabling them keeps the user from moving them.
    levelMeter.setEnabled(false);
    levelMeter.setOpaque(true);
    levelKnob.setEnabled(false);

    pickupTypeBox.addItem("Low Output", lowOutput);
    pickupTypeBox.addItem("Medium Output", mediumOutput);
    pickupTypeBox.addItem("High Output", highOutput);
    // Selected without a notification, and before the popup starts listening to the box, so
    // construction does not count as a choice by the user.
    pickupTypeBox.setSelectedId(pickupType, juce::dontSendNotification);

    levelText.setColour(juce::Label::backgroundColourId, KavaroLookAndFeelImpl::getThemeBackgroundColour());
    levelText.setColour(juce::Label::outlineColourId, KavaroLookAndFeelImpl::getThemeBackgroundColour());
    levelText.setColour(juce::Label::textColourId, KavaroLookAndFeelImpl::getThemeTextColour());
    levelText.setJustificationType(juce::Justification::centred);

    instructions.setText(instructionText, juce::dontSendNotification);
    instructions.setJustificationType(juce::Justification::topLeft);
    instructions.setFont(juce::Font(Fonts::getDefaultFont()).withHeight(12.0f));

    pickupCaption.setText("PICKUP TYPE", juce::dontSendNotification);
    pickupCaption.setJustificationType(juce::Justification::centred);
    pickupCaption.setFont(juce::Font(Fonts::getDefaultFont()).withHeight(12.0f));

    addAndMakeVisible(title, -1);
    addAndMakeVisible(closeButton, -1);
    addAndMakeVisible(levelMeter, -1);
    addMakeVisibleAndListen(pickupTypeBox, -1);
    addAndMakeVisible(levelKnob, -1);
    addAndMakeVisible(levelText, -1);
    addAndMakeVisible(instructions, -1);
    addAndMakeVisible(pickupCaption, -1);

    levelKnob.setValue(KavaroViews::sessionNumber(application.getSessionMetadataValue(Session::InputLevel)),
                       juce::dontSendNotification);

    setReferenceSize(798, 360);
}

InputLevelListenerComponent::~InputLevelListenerComponent() = default;

// The medium type has no case of its own and shares the default of 1 with unknown ids. A reference
// twice as large asks for about 6 dB more gain at the same peak.
float InputLevelListenerComponent::referenceLevelOf(int type)
{
    switch (type)
    {
    case lowOutput:
        return 0.5f;
    case highOutput:
        return 2.0f;
    default:
        return 1.0f;
    }
}

// Returns the stored 0 to 1 value, not decibels. A peak of 1 with reference 1 gives 0 - 6 = -6 dB,
// hence (-6 + 12) / 24 = 0.25; with reference 2 the gain is about 0 dB and the result about 0.5.
// The peak has to be above zero, because it is a divisor.
float InputLevelListenerComponent::inputLevelFor(float peak, float referenceLevel)
{
    const float gainDb = 20.0f * std::log10(referenceLevel / peak) - headroomDb;
    // Half the range is +12 dB, the upper end of the scale; gains beyond either end are clamped.
    if (gainDb >= levelRangeDb / 2.0f)
        return 1.0f;
    if (gainDb <= lowestLevelDb)
        return 0.0f;
    return (gainDb - lowestLevelDb) / levelRangeDb;
}

// Both peaks have to go together. With only the local one reset, the next tick would take the
// application's old peak for a new one; with only the application's cleared, quieter playing would
// never exceed the old maximum.
void InputLevelListenerComponent::restartListening()
{
    application.clearInputPeak();
    largestPeak = 0.0f;
}

void InputLevelListenerComponent::comboBoxChanged(juce::ComboBox* box)
{
    if (box != &pickupTypeBox)
        return;
    pickupType = pickupTypeBox.getSelectedId();
    restartListening();
}

void InputLevelListenerComponent::onVisibilityChanged()
{
    // Hiding the popup needs no reset, as the next showing does it.
    if (isVisible())
        restartListening();
}

void InputLevelListenerComponent::onIdle()
{
    // Read before the peak is handled below, so a level written in this tick appears on the knob
    // and in the text on the next one.
    const float v = KavaroViews::sessionNumber(application.getSessionMetadataValue(Session::InputLevel));
    const float levelDb = levelRangeDb * v + lowestLevelDb;

    const float h = juce::jlimit(
        0.0f, 1.0f, application.getMeterLevel(0) / KavaroAudioApplication::inputMeterScalingFactor);
    // Lifts low levels so that they stay visible while both ends remain fixed: 0 gives 0, 0.1
    // gives 0.9 / 1.8 = 0.5, and 1 gives 1.
    levelMeter.setValue(9.0f * h / (8.0f * h + 1.0f));

    levelKnob.setValue(v, juce::dontSendNotification);

    // Formats and sets the text only when the level has changed, not on each idle tick.
    if (levelDb != lastShownLevel)
    {
        levelText.setText(juce::String::formatted("%.1f dB", static_cast<double>(levelDb)),
                          juce::dontSendNotification);
        lastShownLevel = levelDb;
    }

    const float peak = application.getInputPeak();
    // Only a louder peak counts, so for one pickup type the level can only fall or stay during a
    // run, and a pause in playing does not raise it. As the maximum starts at zero, a silent input
    // never reaches the division in `inputLevelFor`. The visibility test keeps a hidden popup from
    // changing the session.
    if (peak > largestPeak && isVisible())
    {
        largestPeak = peak;
        application.setSessionMetadataValue(
            Session::InputLevel,
            Pyravin::Variant(static_cast<double>(inputLevelFor(peak, referenceLevelOf(pickupType)))));
    }

    // A choice of the user whose change notification is still on its way shows as another item; only a box
    // left without a selection is put back.
    if (pickupTypeBox.getSelectedId() == 0)
        pickupTypeBox.setSelectedId(pickupType, juce::dontSendNotification);
}

void InputLevelListenerComponent::onResize()
{
    auto* helper = getResizeHelper();
    // Without a helper there is no reference scale to place anything by.
    if (helper == nullptr)
        return;
    levelKnob.setTransform(juce::AffineTransform::scale(0.75f));
    // The sizes are in units of the 798 x 360 reference canvas and are set only while the helper
    // does not yet remember the title, which stands for the whole group. Setting them again later
    // would overwrite sizes already scaled.
    if (!helper->isRemembered(title))
    {
        title.setSize(798, 32);
        closeButton.setSize(28, 28);
        levelMeter.setSize(24, 280);
        levelText.setSize(128, 36);
        pickupCaption.setSize(200, 16);
        pickupTypeBox.setSize(200, 36);
        instructions.setSize(512, 280);
    }
    // The centres are reference coordinates too and are given on each resize; the title and close
    // button follow the reference width, so the button's centre is at 798 - 20 = 778.
    const int w = helper->getReferenceWidth();
    helper->setCenter(title, w / 2, 20);
    helper->setCenter(closeButton, w - 20, 20);
    helper->setCenter(levelMeter, 36, 182);
    helper->setCenter(levelKnob, 160, 164);
    helper->setCenter(levelText, 160, 74);
    helper->setCenter(pickupCaption, 160, 272);
    helper->setCenter(pickupTypeBox, 160, 302);
    helper->setCenter(instructions, 532, 200);

    helper->resizeLabelFont(title, 24.0f);
    helper->resizeLabelFont(pickupCaption, 14.0f);
    helper->resizeLabelFont(instructions, 20.0f);
}
