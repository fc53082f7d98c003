/*
 * Connects the controls of the bottom strip to the application and keeps them in step with it by
 * polling. User input goes out through three routes: host parameters, session metadata and the
 * visibility of the popups. onIdle reads the resulting state back into knobs, buttons and meters
 * without sending notifications, so a change made elsewhere shows up in the same way as one made
 * here. The same idle call switches the tuner processor on and off with its displays and opens or
 * closes the MIDI learn alert. Section buttons reach the view switcher through the ViewHost found
 * among the footer's parents.
 */
#include "graphics/views/FooterComponent.h"

#include "engine/application/KavaroProgramLayout.h"
#include "graphics/look_and_feel/KavaroLookAndFeel.h"
#include "graphics/resources/BinaryResources.h"
#include "juce_ext/AudioApplication.h"
#include "pyravin_components/midi/MidiBinding.h"

namespace
{
using Session = KavaroAudioApplication::Metadata::Session;
using Mapper = Pyravin::ParameterTextToValueMapper<double>;
using Index = KavaroProgramLayout::Index;
using Special = Pyravin::MidiBinding::SpecialParameterId;

/** The host parameters that switch the four sections on and off, in the order of the section buttons. */
constexpr int sectionStatus[] = {Index::stompsStatus, Index::amplifierStatus, Index::cabinetStatus,
                                 Index::effectsStatus};

juce::Colour meterBackground()
{
    return KavaroLookAndFeelImpl::getThemeSecondaryColour().withBrightness(0.2f);
}

/** "OFF" on the first nanometre of the knob, then -92 to 0 dB. */
Mapper gateMapper()
{
    // The boundary is the float nearest to 1e-9, widened to double, so a parameter value held as a
    // float can match it exactly.
    const double off = static_cast<double>(1e-9f);
    Pyravin::Range<double> offRange;
    offRange.start = 0.0;
    offRange.end = 1.0;
    Pyravin::Range<double> decibels;
    decibels.start = -92.0;
    decibels.end = 0.0;
    Pyravin::PointersArray<Pyravin::ParameterRangeSlice<double>> slices;
    slices.add(new Pyravin::LabeledParameterRangeSlice<double>(0.0, off, false, offRange, "OFF"));
    slices.add(new Pyravin::NumericParameterRangeSlice<double>(off, 1.0, true, decibels, "dB", "%.1f"));
    return Mapper(slices);
}

/** The captions under the footer's columns: small white centred text, left out of what screen readers read
    (the controls above them carry titles). */
void styleCaptions(const std::pair<juce::Label*, const char*> (&captions)[9])
{
    // The parameter type fixes the number of captions at nine, so adding one means changing this
    // signature together with the lists in the constructor and in onResize.
    const juce::Font font(KavaroLookAndFeelImpl::Fonts::getDefaultFont());
    for (const auto& [caption, text] : captions)
    {
        caption->setText(text, juce::dontSendNotification);
        caption->setColour(juce::Label::textColourId, juce::Colours::white);
        caption->setFont(font.withHeight(12.0f));
        caption->setJustificationType(juce::Justification::centred);
        caption->setAccessible(false);
    }
}

/** The level meters, displays only, each painting all of its bounds. */
void addMeters(juce::Component& footer, std::initializer_list<VectorVerticalMeter*> meters)
{
    for (auto* meter : meters)
    {
        footer.addAndMakeVisible(meter, -1);
        meter->setEnabled(false);
        // An opaque component spares JUCE from painting what lies behind it each time the level
        // changes. In return, the meter must fill its bounds completely, or stale pixels would
        // remain.
        meter->setOpaque(true);
    }
}
} // namespace

// The bindings member is built from processor by its initialiser in the class, so processor must
// stay declared before it. The constructor body then adds children from back to front, as each is
// inserted with z-order -1.
FooterComponent::FooterComponent(KavaroAudioApplication& app, const juce::String& name)
    : AudioApplicationEditor(KavaroViews::processorOf(app), name),
      inputLevelListenerButton(BinaryResources::getImage("IconGear.png"), 0.7f, {}),
      tunerButton(BinaryResources::getImage("ButtonTunerModule.png"), false, {}),
      stompsButton(BinaryResources::getImage("ButtonStompModule.png"), false, {}),
      ampButton(BinaryResources::getImage("ButtonAmpModule.png"), false, {}),
      cabButton(BinaryResources::getImage("ButtonCabModule.png"), false, {}),
      effectsButton(BinaryResources::getImage("ButtonFxModule.png"), false, {}),
      midiSettingsButton(BinaryResources::getImage("ButtonMidiSettingsModule.png"), false, {}),
      inputKnob(BinaryResources::getImage("KnobDefault.png"), 111, false, {}),
      outputKnob(BinaryResources::getImage("KnobDefault.png"), 111, false, {}),
      gateKnob(BinaryResources::getImage("KnobDefault.png"), 111, false, {}),
      inputMeterLeft(KavaroLookAndFeelImpl::getThemeSecondaryColour(), meterBackground(), 48, {}),
      outputMeterLeft(KavaroLookAndFeelImpl::getThemeSecondaryColour(), meterBackground(), 48, {}),
      inputMeterRight(KavaroLookAndFeelImpl::getThemeSecondaryColour(), meterBackground(), 48, {}),
      outputMeterRight(KavaroLookAndFeelImpl::getThemeSecondaryColour(), meterBackground(), 48, {}),
      inputLevelListener(app), tuner(app), tunerMini(app), midiSettings(app), application(app),
      processor(KavaroViews::processorOf(app))
{
    setInterceptsMouseClicks(false, true);
    midiLearnAlert.setAlwaysOnTop(true);

    for (auto* button :
         {&tunerButton, &stompsButton, &ampButton, &cabButton, &effectsButton, &midiSettingsButton})
        button->setMouseWheelSensitivity(0.0f);

    // Targets are plain ints so that host parameter indexes and the special tuner action can share
    // one table. The input knob is not in it: its value lives in the session metadata and has no
    // host parameter index.
    const std::pair<MidiConfigurableControl*, int> learnTargets[] = {
        {&stompsButton, Index::stompsStatus},   {&ampButton, Index::amplifierStatus},
        {&cabButton, Index::cabinetStatus},     {&effectsButton, Index::effectsStatus},
        {&gateKnob, Index::noiseGateThreshold}, {&outputKnob, Index::outputLevel},
        {&tunerButton, Special::TunerShowHide}};
    for (const auto& [control, target] : learnTargets)
        control->setMidiLearn(&application, KavaroViews::learnDataFor(target), nullptr);

    const std::pair<juce::Label*, const char*> captions[] = {
        {&inputCaption, "INPUT"},        {&gateCaption, "GATE"},     {&tunerCaption, "TUNER"},
        {&stompsCaption, "STOMP BOXES"}, {&ampCaption, "AMPLIFIER"}, {&cabCaption, "CABINET"},
        {&effectsCaption, "EFFECTS"},    {&midiCaption, "MIDI"},     {&outputCaption, "OUTPUT"}};
    styleCaptions(captions);

    for (auto* button : {&stompsButton, &ampButton, &cabButton, &effectsButton, &tunerButton})
        addMakeVisibleAndListen(*button, -1);
    tunerButton.setConfigurationMenuItemChecker(
        MidiConfigurableControl::getGlobalOnlyMenuItemStatusChecker());
    tunerButton.addConfigurationMenuSeparator();
    tunerButton.addConfigurationMenuItem("Toggle Mini Tuner", [this] { toggleMiniTuner(); });

    addMakeVisibleAndListen(midiSettingsButton, -1);
    for (const auto& [caption, text] : captions)
        addAndMakeVisible(caption, -1);

    // The input knob reports to sliderValueChanged, whereas the output and gate knobs are tied to
    // their host parameters by bindings and need no listener here.
    addMakeVisibleAndListen(inputKnob, -1);
    addAndMakeVisible(outputKnob, -1);
    bindings.bind(outputKnob, Index::outputLevel);
    addAndMakeVisible(gateKnob, -1);
    bindings.bind(gateKnob, Index::noiseGateThreshold);

    // The mappers turn a knob position from 0 to 1 into text. At 0.75 the input label stands at 6
    // dB (-12 + 0.75 * 24) and the output label at 12 dB (-24 + 0.75 * 48).
    inputKnob.attachValueLabel(&inputValueLabel, Mapper(-12.0, 12.0, Pyravin::ScaleType::Linear, 1, "dB"));
    outputKnob.attachValueLabel(&outputValueLabel, Mapper(-24.0, 24.0, Pyravin::ScaleType::Linear, 1, "dB"));
    gateKnob.attachValueLabel(&gateValueLabel, gateMapper());

    // Both the normal and the toggled background are transparent, which leaves the icon without a
    // button face.
    inputLevelListenerButton.setColour(juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    inputLevelListenerButton.setColour(juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    addMakeVisibleAndListen(inputLevelListenerButton, -1);

    for (auto* label : {&inputValueLabel, &outputValueLabel, &gateValueLabel})
        addChildComponent(label, -1);
    addMeters(*this, {&inputMeterLeft, &outputMeterLeft, &inputMeterRight, &outputMeterRight});
    // Added after the controls and hidden, so that a popup lies in front of them once shown. The
    // list type is spelled out because the four pointers have different types and none could be
    // deduced.
    for (juce::Component* popup :
         std::initializer_list<juce::Component*>{&inputLevelListener, &tuner, &tunerMini, &midiSettings})
        addChildComponent(popup, -1);

    const std::pair<juce::Component*, const char*> titles[] = {
        {&inputKnob, "Input Level"},      {&inputLevelListenerButton, "Input Level Listener View"},
        {&tunerButton, "Tuner View"},     {&stompsButton, "Stompboxes View"},
        {&ampButton, "Amplifier View"},   {&cabButton, "Cabinet View"},
        {&effectsButton, "Effects View"}, {&midiSettingsButton, "MIDI Settings View"}};
    for (const auto& [component, title] : titles)
        component->setTitle(title);

    setReferenceSize(1600, 900);
}

// The check with false also finds the alert when another modal component is in front of it. Result
// 1 does not ask for a refresh of the MIDI settings, and the callback's safe pointer to the footer
// reads null once the footer is gone.
FooterComponent::~FooterComponent()
{
    if (midiLearnAlert.isCurrentlyModal(false))
        midiLearnAlert.exitModalState(1);
}

void FooterComponent::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;
    for (auto* button :
         {&tunerButton, &stompsButton, &ampButton, &cabButton, &effectsButton, &midiSettingsButton})
        button->setTransform(BinaryResources::getImageTransform());
    // A transform scales both the drawing and the mouse area of a knob while its own bounds keep
    // their size.
    inputKnob.setTransform(juce::AffineTransform::scale(0.55f));
    outputKnob.setTransform(juce::AffineTransform::scale(0.55f));
    gateKnob.setTransform(juce::AffineTransform::scale(0.5f));

    juce::Label* const captions[] = {&inputCaption,   &gateCaption, &tunerCaption,
                                     &stompsCaption,  &ampCaption,  &cabCaption,
                                     &effectsCaption, &midiCaption, &outputCaption};
    // Sizes are set before the first placement only. The loop below places inputCaption together
    // with the others, so it can stand for the whole group; setting the sizes again later would
    // overwrite those the helper has scaled.
    if (!helper->isRemembered(inputCaption))
    {
        for (auto* caption : captions)
            caption->setSize(120, 16);
        for (auto* meter : {&inputMeterLeft, &outputMeterLeft, &inputMeterRight, &outputMeterRight})
            meter->setSize(8, 112);
        inputLevelListenerButton.setSize(24, 24);
    }

    const int w = helper->getReferenceWidth();
    helper->setCenter(inputLevelListenerButton, 210, 808);
    // This list and captions run in parallel: entry i of one sits above entry i of the other, so
    // both must keep the same order.
    juce::Component* const columns[] = {&inputKnob,     &gateKnob,           &tunerButton,
                                        &stompsButton,  &ampButton,          &cabButton,
                                        &effectsButton, &midiSettingsButton, &outputKnob};
    for (int i = 0; i < 9; ++i)
    {
        // Nine columns 160 apart run from 160 to 1440, which leaves equal margins at a reference
        // width of 1600.
        helper->setCenter(*columns[i], 160 + 160 * i, 830);
        helper->setCenter(*captions[i], 160 + 160 * i, 880);
    }
    // Meters are 8 wide and 11 apart, leaving a gap of 3. The output pair mirrors the input pair:
    // at a width of 1600 its centres are 1549 and 1560.
    helper->setCenter(inputMeterLeft, 40, 830);
    helper->setCenter(inputMeterRight, 51, 830);
    helper->setCenter(outputMeterLeft, w - 51, 830);
    helper->setCenter(outputMeterRight, w - 40, 830);
    // Same centre as the tuner button, which is column 2: 160 + 160 * 2 = 480.
    helper->setCenter(tunerMini, 480, 830);

    // The value labels stand over columns 0, 1 and 8, those of the input, gate and output knobs,
    // and keep their own size.
    helper->setCenterPreservingSize(inputValueLabel, 160, 766);
    helper->setCenterPreservingSize(gateValueLabel, 320, 766);
    helper->setCenterPreservingSize(outputValueLabel, 1440, 766);

    helper->centerInParent(inputLevelListener, 0, 0);
    helper->centerInParent(tuner, 0, 0);
    helper->centerInParent(midiSettings, 0, 0);

    for (auto* caption : captions)
        helper->resizeLabelFont(*caption, 16.0f);
}

// Runs for user changes of the input knob; the value set in onIdle sends no notification and so is
// not written back here.
void FooterComponent::sliderValueChanged(juce::Slider* slider)
{
    if (slider == &inputKnob)
        application.setSessionMetadataValue(Session::InputLevel, Pyravin::Variant(inputKnob.getValue()));
}

void FooterComponent::toggleParameter(int index)
{
    // JUCE's array returns null for an index out of range, hence the test. A value of 0.5 or more
    // counts as on and becomes 0; anything lower becomes 1.
    if (auto* parameter = processor.getParameters()[index])
        parameter->setValueNotifyingHost(parameter->getValue() >= 0.5f ? 0.0f : 1.0f);
}

void FooterComponent::buttonClicked(juce::Button* button)
{
    // The position in this list is also the view number given to the ViewHost and the index into
    // sectionStatus, so all three must share one order.
    const juce::Button* sections[] = {&stompsButton, &ampButton, &cabButton, &effectsButton};
    for (int view = 0; view < 4; ++view)
        if (button == sections[view])
        {
            auto* host = findParentComponentOfClass<ViewHost>();
            // With view 0 shown, a click on the cabinet button activates view 2, and a second
            // click flips the cabinet status parameter. Without a host there is no view to switch
            // to, so the click flips the parameter directly.
            if (host != nullptr && host->getActiveViewIndex() != view)
            {
                host->setActiveViewIndex(view);
                repaint();
            }
            else
                toggleParameter(sectionStatus[view]);
            return;
        }
    // Just the popup's visibility changes here; onIdle then derives the button's toggle state from
    // it.
    auto toggle = [](juce::Component& popup) { popup.setVisible(!popup.isVisible()); };
    if (button == &inputLevelListenerButton)
        toggle(inputLevelListener);
    else if (button == &tunerButton)
        toggle(tuner);
    else if (button == &midiSettingsButton)
        toggle(midiSettings);
}

void FooterComponent::changeTunerVisibility()
{
    tuner.setVisible(!tuner.isVisible());
}

void FooterComponent::toggleMiniTuner()
{
    tunerMini.setVisible(!tunerMini.isVisible());
    // Storing the wish is what makes the change last, because onIdle sets the mini tuner's
    // visibility from the stored value each time it runs.
    application.setSessionMetadataValue(Session::TunerMiniVisibility,
                                        Pyravin::Variant(tunerMini.isVisible()));
}

float FooterComponent::meterCurve(float peak, float fullScale)
{
    // Limiting t keeps the result within 0 to 1, and fullScale must be above zero. The curve lifts
    // quiet signals: for a full scale of 1, a peak of 0.1 gives 0.9 / 1.8 = 0.5, a peak of 0.5
    // gives 4.5 / 5 = 0.9, and 1 stays 1.
    const float t = juce::jmax(0.0f, juce::jmin(1.0f, peak / fullScale));
    return 9.0f * t / (8.0f * t + 1.0f);
}

void FooterComponent::onIdle()
{
    auto& parameters = processor.getParameters();
    // Section buttons show two independent things: opacity tells whether the section is switched
    // on, the toggle state whether its view is the active one. With no host, activeView is -1 and
    // no button is toggled.
    juce::Button* const sections[] = {&stompsButton, &ampButton, &cabButton, &effectsButton};
    for (int i = 0; i < 4; ++i)
        sections[i]->setAlpha(parameters[sectionStatus[i]]->getValue() >= 0.5f ? 1.0f : 0.4f);
    const auto* host = findParentComponentOfClass<ViewHost>();
    const int activeView = host != nullptr ? host->getActiveViewIndex() : -1;
    for (int i = 0; i < 4; ++i)
        sections[i]->setToggleState(activeView == i, juce::dontSendNotification);

    // Polled values are set without notification; otherwise each idle call would send them out
    // again as if the user had turned the knob.
    inputKnob.setValue(KavaroViews::sessionNumber(application.getSessionMetadataValue(Session::InputLevel)),
                       juce::dontSendNotification);
    outputKnob.setValue(parameters[Index::outputLevel]->getValue(), juce::dontSendNotification);
    gateKnob.setValue(parameters[Index::noiseGateThreshold]->getValue(), juce::dontSendNotification);

    // Level indexes 0 and 1 are input left and right, 2 and 3 output left and right. The input
    // peaks are measured against the scaling factor as their full scale, the output peaks against
    // 1.
    const float scale = KavaroAudioApplication::inputMeterScalingFactor;
    inputMeterLeft.setValue(meterCurve(application.getMeterLevel(0), scale));
    outputMeterLeft.setValue(meterCurve(application.getMeterLevel(2), 1.0f));
    inputMeterRight.setValue(meterCurve(application.getMeterLevel(1), scale));
    outputMeterRight.setValue(meterCurve(application.getMeterLevel(3), 1.0f));

    auto& tunerProcessor = application.getTuner();
    // The tuner processor follows its displays, and the parameter is written only when the two
    // disagree. isShowing also depends on the parents and the window, so a minimised window turns
    // the tuner off. A change of the mini tuner's visibility further down counts from the next
    // idle call.
    const bool tunerOnScreen = tuner.isShowing() || tunerMini.isShowing();
    constexpr int tunerStatus = KavaroAudioApplication::Tuner::statusParameter;
    const float status = tunerProcessor.getParameterValue(tunerStatus);
    if (status >= 0.5f && !tunerOnScreen)
        tunerProcessor.setParameterValue(tunerStatus, 0.0f);
    else if (status < 0.5f && tunerOnScreen)
        tunerProcessor.setParameterValue(tunerStatus, 1.0f);

    inputLevelListenerButton.setToggleState(inputLevelListener.isShowing(), juce::dontSendNotification);
    tunerButton.setToggleState(tuner.isShowing(), juce::dontSendNotification);
    midiSettingsButton.setToggleState(midiSettings.isShowing(), juce::dontSendNotification);

    if (tuner.isShowing())
        tuner.idle(false);
    // The mini tuner gives way while the large tuner is showing and returns afterwards, since the
    // stored wish is left untouched.
    const auto& miniWish = application.getSessionMetadataValue(Session::TunerMiniVisibility);
    // The stored wish reads as a boolean whatever its kind.
    tunerMini.setVisible(!tuner.isShowing() && miniWish.boolValue());
    if (tunerMini.isShowing() && !tuner.isShowing())
        tunerMini.idle(false);
    if (inputLevelListener.isShowing())
        inputLevelListener.idle(false);

    learnAlertStep();
}

std::function<bool()>& FooterComponent::midiInputCheck()
{
    // A function-local static, so all footers share one check, and a caller installs it by
    // assigning through the returned reference.
    static std::function<bool()> check;
    return check;
}

juce::String FooterComponent::learnAlertMessage(int32_t target) const
{
    // Special actions are not controller parameters, so they must be recognised before the target
    // is resolved as a parameter name.
    const Pyravin::String name = Pyravin::MidiBinding::SpecialParameterId::isSpecial(target)
                                     ? Pyravin::MidiBinding::SpecialParameterId::getName(target)
                                     : application.getController().resolveParameterName(target);
    const juce::String learned = "\n\nLearning: " + Pyravin::juce_ext::toJuceString(name);
    // The first test is needed because calling an empty std::function throws. In the second, one
    // pair of parentheses fetches the function and the other calls it.
    if (midiInputCheck() && !midiInputCheck()())
        return "No MIDI input is enabled, so no MIDI control can reach the program: enable one under \"I/O "
               "SETUP\" (Audio/MIDI Settings, \"Active MIDI inputs\"), then start MIDI Learn again." +
               learned;
    return "Press or move the MIDI control to bind to this feature" + learned;
}

// Polled from onIdle, this keeps the alert in step with the learn handler: it opens when learning
// starts, is left alone while learning goes on, and is ended with result 0 once learning has
// stopped.
void FooterComponent::learnAlertStep()
{
    auto* handler = application.getMidiLearnHandler();
    if (handler != nullptr && handler->isLearning())
    {
        // The end of a modal state is reported later, so the alert can still be visible when it is
        // no longer modal. Testing both prevents it from being opened again before its callback
        // has hidden it.
        if (midiLearnAlert.isCurrentlyModal(true) || midiLearnAlert.isVisible())
            return;
        midiLearnAlert.setMessage(learnAlertMessage(handler->getLearningTarget()));
        // The callback runs after this method has returned, when either component may be gone, so
        // it holds safe pointers that turn null instead of plain ones.
        juce::Component::SafePointer<MidiSettingsComponent> settings(&midiSettings);
        juce::Component::SafePointer<FooterComponent> footer(this);
        midiLearnAlert.enterModalState(true,
                                       juce::ModalCallbackFunction::create(
                                           [footer, settings](int result)
                                           {
                                               // A footer destroyed meanwhile took its application's window
                                               // with it; nothing is left to update.
                                               if (footer == nullptr)
                                                   return;
                                               // Result 0 is the one passed below when learning has
                                               // ended by itself, so the settings list is rebuilt
                                               // to show the current bindings.
                                               if (result == 0 && settings != nullptr)
                                                   settings->refreshContent();
                                               // Learning must be stopped when the alert is
                                               // dismissed early, or the next idle call would find
                                               // the handler still learning and open the alert
                                               // again.
                                               footer->application.disableMidiLearn();
                                               footer->midiLearnAlert.setVisible(false);
                                           }),
                                       false);
    }
    else if (midiLearnAlert.isCurrentlyModal(true))
        midiLearnAlert.exitModalState(0);
}
