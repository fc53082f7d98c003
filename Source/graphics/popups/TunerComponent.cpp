/*
 * Shows the pitch and note the tuner detects and lets the user mute the output, set the
 * sensitivity and enter a reference frequency. Data runs both ways: onIdle copies the state of the
 * tuner and the session into the controls, while the callbacks set in the constructor write the
 * user's changes back. The reference field stands apart, as it is refreshed on construction and
 * after an entry, not in onIdle. Mute is tied to the popup, and both hiding and destroying it
 * switch mute off.
 */
#include "graphics/popups/TunerComponent.h"

#include "graphics/look_and_feel/KavaroLookAndFeel.h"
#include "graphics/resources/BinaryResources.h"
#include "juce_ext/AudioApplication.h"
#include "pyravin_core/text/CharactersConversion.h"

#include <algorithm>
#include <cmath>

namespace
{
using Session = KavaroAudioApplication::Metadata::Session;
using Fonts = KavaroLookAndFeelImpl::Fonts;

// The largest font height of the reference entry; fitReferenceFont shrinks the text from here and
// does not go above it.
constexpr float referenceFontHeight = 28.0f;

// One row of the style table in the constructor. A width of 0 leaves the label's size alone, as
// for the title, which gets its size in onResize.
struct LabelLook
{
    juce::Label* label;
    const char* text;
    int width;
    int height;
    juce::Typeface::Ptr typeface;
    float fontHeight;
    juce::Justification justification;
};
} // namespace

TunerComponent::TunerComponent(KavaroAudioApplication& app)
    : BasePopupComponent(KavaroViews::processorOf(app), "TunerView"),
      closeButton(BinaryResources::getImage("IconClose.png"), 0.75f, {}),
      tunerMeter(KavaroLookAndFeelImpl::getThemeSecondaryColour(), 400, {}),
      muteButton(BinaryResources::getImage("ButtonMute.png"), 1.0f, false, {}),
      sensitivityKnob(BinaryResources::getImage("KnobTuner.png"), 111, false, {}), application(app)
{
    const LabelLook looks[] = {
        {&titleLabel, "Tuner", 0, 0, Fonts::getDefaultFontBold(), 20.0f, juce::Justification::centred},
        {&plusFiftyLabel, "+50", 80, 16, Fonts::getDefaultFont(), 20.0f, juce::Justification::centredRight},
        {&minusFiftyLabel, "-50", 80, 16, Fonts::getDefaultFont(), 20.0f, juce::Justification::centredLeft},
        {&muteLabel, "MUTE", 120, 16, Fonts::getDefaultFont(), 16.0f, juce::Justification::centred},
        {&sensitivityLabel, "SENSITIVITY", 120, 16, Fonts::getDefaultFont(), 16.0f,
         juce::Justification::centred},
        {&noteLabel, "", 160, 104, Fonts::getLCDFont(), 40.0f, juce::Justification::centred},
        {&referenceLabel, "REFERENCE", 120, 16, Fonts::getDefaultFont(), 16.0f,
         juce::Justification::centred}};
    for (const auto& look : looks)
    {
        look.label->setText(look.text, juce::dontSendNotification);
        if (look.width > 0)
            look.label->setSize(look.width, look.height);
        look.label->setFont(juce::Font(look.typeface).withHeight(look.fontHeight));
        look.label->setColour(juce::Label::textColourId, juce::Colours::white);
        look.label->setJustificationType(look.justification);
    }

    tunerMeter.setBackgroundColour(juce::Colours::transparentBlack);
    tunerMeter.setOutlineColour(juce::Colours::transparentBlack);

    referenceEditor.setSize(120, 60);
    referenceEditor.setFont(juce::Font(Fonts::getLCDFont()).withHeight(referenceFontHeight));
    referenceEditor.setJustification(juce::Justification::centred);
    // With background and outlines transparent, the panel picture drawn in paint shows through
    // behind the number.
    for (const int id : {juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                         juce::TextEditor::focusedOutlineColourId})
        referenceEditor.setColour(id, juce::Colours::transparentBlack);
    referenceEditor.setColour(juce::TextEditor::textColourId, juce::Colours::white);
    showReference();
    // A click into the field selects the old number, so typing replaces it.
    referenceEditor.setSelectAllWhenFocused(true);

    muteButton.setSize(56, 56);
    for (const int id : {static_cast<int>(juce::TextButton::buttonColourId),
                         static_cast<int>(juce::TextButton::buttonOnColourId),
                         static_cast<int>(juce::ComboBox::outlineColourId)})
        muteButton.setColour(id, juce::Colours::transparentBlack);

    // Closing just hides the popup; onVisibilityChanged then lifts the mute.
    closeButton.onClick = [this] { setVisible(false); };
    closeButton.addShortcut(juce::KeyPress(juce::KeyPress::escapeKey));
    closeButton.setColour(juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    closeButton.setColour(juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);

    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &titleLabel, &closeButton, &tunerMeter, &plusFiftyLabel, &minusFiftyLabel, &muteLabel,
             &sensitivityLabel, &noteLabel, &referenceLabel, &referenceEditor, &muteButton, &sensitivityKnob})
        addAndMakeVisible(child, -1);
    // Added without being made visible, and handed to the knob below as its value label.
    addChildComponent(sensitivityValueLabel, -1);

    sensitivityKnob.attachValueLabel(
        &sensitivityValueLabel,
        Pyravin::ParameterTextToValueMapper<double>(50.0, 150.0, Pyravin::ScaleType::Linear, 0, "%"));

    referenceEditor.onReturnKey = [this] { applyReferenceEntry(); };
    // Reads the toggle state instead of flipping it, so the click must already have changed the
    // button's state.
    muteButton.onClick = [this] { setMute(muteButton.getToggleState()); };

    // The stored value is put in silently and before onValueChange is set, so opening the popup
    // does not write to the session.
    sensitivityKnob.setValue(
        KavaroViews::sessionNumber(application.getSessionMetadataValue(Session::TunerSensitivity)),
        juce::dontSendNotification);
    sensitivityKnob.onValueChange = [this]
    {
        application.setSessionMetadataValue(Session::TunerSensitivity,
                                            Pyravin::Variant(sensitivityKnob.getValue()));
    };

    // These buttons show images, so a screen reader needs the titles to name them.
    closeButton.setTitle("Close window");
    muteButton.setTitle("Mute Audio Output");
    // The captions are decoration beside the controls and are kept out of the accessibility tree.
    for (auto* label : {&titleLabel, &muteLabel, &sensitivityLabel, &referenceLabel})
        label->setAccessible(false);

    setReferenceSize(1000, 331);
}

TunerComponent::~TunerComponent()
{
    // Destruction does not pass through onVisibilityChanged; without this call, a popup destroyed
    // while visible could leave the output muted with no button to undo it.
    setMute(false);
}

void TunerComponent::setMute(bool on)
{
    // The switch is stored as a float parameter, written as 1 or 0 and read back in onIdle with a
    // threshold of 0.5.
    application.getTuner().setParameterValue(KavaroAudioApplication::Tuner::muteParameter, on ? 1.0f : 0.0f);
}

void TunerComponent::showReference()
{
    // The cast drops the fraction, so a calibration of 440.9 shows as 440 while the tuner keeps
    // its exact value.
    const auto hz = static_cast<int>(application.getTuner().getCalibrationFrequency());
    referenceEditor.setText(juce::String(hz), false);
}

// Takes over the typed frequency if it is a finite number, clamped to the permitted range.
// Whatever was typed, the field is then refilled from the tuner, so a rejected entry gives way to
// the value in force and a clamped one shows its limit.
void TunerComponent::applyReferenceEntry()
{
    const std::string text = referenceEditor.getText().toStdString();
    if (Pyravin::Characters::Conversion::isNumber(text.c_str()))
    {
        const double hz = Pyravin::Characters::Conversion::toNumber<double>(text.c_str());
        // The clamp alone would not stop these values: infinity would become the maximum, and so
        // would NaN, because std::min returns its first argument when the comparison is false.
        if (std::isfinite(hz))
            application.getTuner().setCalibrationFrequency(
                std::max(minimumReferenceHz, std::min(maximumReferenceHz, hz)));
    }
    showReference();
    // Giving the focus away ends the entry, and the next click selects the whole number again.
    referenceEditor.giveAwayKeyboardFocus();
}

void TunerComponent::paint(juce::Graphics& g)
{
    viewPicture.draw(g, getLocalBounds(), "TunerView.png", false,
                     [](juce::Graphics& picture, juce::Rectangle<float> bounds) {
                         picture.drawImage(BinaryResources::getImage("TunerView.png"), bounds,
                                           juce::RectanglePlacement::stretchToFit, false);
                     });
}

void TunerComponent::onVisibilityChanged()
{
    // Covers every way of hiding the popup, not just the close button, so the output does not stay
    // silent without a visible reason.
    if (!isVisible())
        setMute(false);
}

juce::String TunerComponent::noteTextOf(const Pyravin::GuitarTuner::State& state)
{
    // With no note detected the text is empty, which clears the last note from the display.
    if (!state.detected)
        return {};
    return Pyravin::juce_ext::toJuceString(Pyravin::Note::Class::toString(state.noteClass));
}

void TunerComponent::onIdle()
{
    auto& tuner = application.getTuner();
    Pyravin::GuitarTuner::State state;
    tuner.getCurrentState(state);
    // The needle follows the smoothed pitch, while the note name comes from the state fetched just
    // above.
    tunerMeter.setValue(static_cast<float>(tuner.getCurrentPitchSmoothed()));
    noteLabel.setText(noteTextOf(state), juce::dontSendNotification);
    // Mirrors the parameter, so a mute changed elsewhere shows here too; no notification is sent,
    // or the button would answer its own update.
    muteButton.setToggleState(tuner.getParameterValue(KavaroAudioApplication::Tuner::muteParameter) >= 0.5f,
                              juce::dontSendNotification);
    // Follows changes of the session value made outside the popup. The notification is
    // asynchronous, so onValueChange runs after this pass and not in the middle of it.
    sensitivityKnob.setValue(
        KavaroViews::sessionNumber(application.getSessionMetadataValue(Session::TunerSensitivity)),
        juce::sendNotificationAsync);
}

void TunerComponent::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;
    sensitivityKnob.setTransform(juce::AffineTransform::scale(0.666f));
    // These sizes are in reference units and belong to the first layout, before the helper knows
    // the components. Setting them again on a later resize would overwrite sizes that are already
    // scaled; the title stands for all three here.
    if (!helper->isRemembered(titleLabel))
    {
        titleLabel.setSize(798, 32);
        closeButton.setSize(28, 28);
        tunerMeter.setSize(880, 45);
    }

    // Positions are centres on the reference canvas of 1000 by 331: the close button sits at 1000
    // - 24 = 976, and the +50 and -50 labels at 900 and 100, equally far from the middle.
    const int w = helper->getReferenceWidth();
    helper->setCenter(titleLabel, w / 2, 24);
    helper->setCenter(closeButton, w - 24, 24);
    helper->setCenter(plusFiftyLabel, w - 100, 158);
    helper->setCenter(minusFiftyLabel, 100, 158);
    helper->setCenter(noteLabel, w / 2, 248);
    helper->setCenter(tunerMeter, w / 2, 121);
    helper->setCenter(muteButton, 120, 244);
    helper->setCenter(sensitivityKnob, 306, 244);
    helper->setCenter(referenceEditor, 882, 244);
    helper->setCenter(muteLabel, 120, 304);
    helper->setCenter(sensitivityLabel, 306, 304);
    helper->setCenter(referenceLabel, 882, 304);
    // Unlike the other components, the value label is moved without having its size scaled.
    helper->setCenterPreservingSize(sensitivityValueLabel, 306, 194);

    helper->resizeLabelFont(titleLabel, 24.0f);
    for (auto* label : {&plusFiftyLabel, &minusFiftyLabel, &muteLabel, &sensitivityLabel, &referenceLabel})
        helper->resizeLabelFont(*label, 20.0f);
    // Has to follow the placing of referenceEditor, because it measures the editor's current size.
    fitReferenceFont();
}

// Finds the largest font height at which three digits fit the reference field. It measures "888"
// at the reference height, scales that height by the ratio of free width to measured width, and
// limits the result by the free height. If "888" is 56 wide at 28 and 42 is free, the height
// becomes 28 * 42 / 56 = 21.
void TunerComponent::fitReferenceFont()
{
    const juce::Font font = juce::Font(Fonts::getLCDFont()).withHeight(referenceFontHeight);
    const auto border = referenceEditor.getBorder();
    // The indent is taken off twice, once for each side, and the border adds its own two edges.
    const auto width = static_cast<float>(referenceEditor.getWidth() - 2 * referenceEditor.getLeftIndent() -
                                          border.getLeftAndRight());
    const auto height = static_cast<float>(referenceEditor.getHeight() - 2 * referenceEditor.getTopIndent() -
                                           border.getTopAndBottom());
    const float widest = font.getStringWidthFloat("888");
    const float fitting = std::min({referenceFontHeight, referenceFontHeight * width / widest, height});
    // In a very small editor the free width or height can reach zero or less, so the height is
    // held at 1 or above. applyFontToAllText also restyles the number already shown, whereas
    // setFont would affect just text entered later.
    referenceEditor.applyFontToAllText(font.withHeight(std::max(1.0f, fitting)));
}
