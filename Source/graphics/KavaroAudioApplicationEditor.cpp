/*
 * Assembles the main window and connects its header. The constructor adds the views and header
 * controls, restores the view kept in the session, attaches the actions and MIDI learn targets,
 * and sets the size last. Session metadata holds the active view and the window scale;
 * setActiveView writes the view back at each call. Listeners hear of the window through
 * broadcastWindowMessage, and the destructor begins by announcing that it closes.
 */
#include "graphics/KavaroAudioApplicationEditor.h"

#include "graphics/look_and_feel/KavaroLookAndFeel.h"
#include "graphics/resources/BinaryResources.h"
#include "juce_ext/AudioApplication.h"
#include "pyravin_components/midi/MidiBinding.h"
#include "pyravin_core/variant/NamedVariantSet.h"

#include <cmath>

namespace Clipboard
{
Pyravin::ScopedPointer<Pyravin::Program> program;
} // namespace Clipboard

namespace
{
using Metadata = KavaroAudioApplication::Metadata;
using Pyravin::juce_ext::toJuceString;

using KavaroViews::captionColour;

// Inverse of viewOf. Amp is covered by the default case, so a value outside the enum is also
// stored as the amplifier view.
const Pyravin::String& viewText(KavaroAudioApplicationEditor::View::Value view)
{
    using Value = Metadata::Session::Value;
    switch (view)
    {
    case KavaroAudioApplicationEditor::View::Stomps:
        return Value::ActiveViewStomps;
    case KavaroAudioApplicationEditor::View::Cab:
        return Value::ActiveViewCab;
    case KavaroAudioApplicationEditor::View::Effects:
        return Value::ActiveViewEffects;
    default:
        return Value::ActiveViewAmp;
    }
}

// A value that is no string and a text that matches none of the known ones both give Amp, so the
// window always has a view to show.
KavaroAudioApplicationEditor::View::Value viewOf(const Pyravin::Variant& value)
{
    using Value = Metadata::Session::Value;
    using View = KavaroAudioApplicationEditor::View;
    if (!value.isString())
        return View::Amp;
    const Pyravin::String& text = value.stringValue();
    if (text.equals(Value::ActiveViewStomps))
        return View::Stomps;
    if (text.equals(Value::ActiveViewCab))
        return View::Cab;
    if (text.equals(Value::ActiveViewEffects))
        return View::Effects;
    return View::Amp;
}

// The base class is constructed from this reference, so the application's bridge must already
// exist when a window is made; jassert checks that in debug builds only.
juce::AudioProcessor& processorOf(KavaroAudioApplication& application)
{
    auto* bridge = Pyravin::juce_ext::AudioApplication::getBridgeOf(application);
    jassert(bridge != nullptr);
    return *bridge;
}

/** The processor architecture the program was built for. */
juce::String buildArchitecture()
{
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "arm64";
#else
    return "unknown";
#endif
}

void setCaptionFont(juce::Label& label, juce::Justification justification)
{
    label.setFont(juce::Font(KavaroLookAndFeelImpl::Fonts::getDefaultFont()).withHeight(12.0f));
    label.setJustificationType(justification);
}
} // namespace

const char* KavaroAudioApplicationEditor::Message::getCategory() noexcept
{
    // The pointer is the same at every call, so listeners can compare addresses instead of text.
    static const char* const category = "KavaroAudioApplicationEditor";
    return category;
}

// Both indices count from 0. Bank 0 with preset 0 gives 1001, and the last pair, bank 98 with
// preset 998, gives 99999, one below newPreset, so preset items never collide with the commands.
// Raising either maximum would break that.
int KavaroAudioApplicationEditor::MenuId::forPreset(int bank, int preset) noexcept
{
    if (bank < 0 || bank >= maximumBanks || preset < 0 || preset >= maximumPresetsPerBank)
        return 0;
    return (bank + 1) * 1000 + preset + 1;
}

// Leaves number untouched when the variant holds no number, but an infinity or NaN is written to
// it before the result is false.
bool KavaroAudioApplicationEditor::numberOf(const Pyravin::Variant& value, double& number)
{
    if (value.isDouble())
        number = value.doubleValue();
    else if (value.isInteger())
        number = value.intValue();
    else
        return false;
    return std::isfinite(number);
}

KavaroAudioApplicationEditor::KavaroAudioApplicationEditor(KavaroAudioApplication& app)
    : Pyravin::juce_ext::AudioApplicationEditor(processorOf(app), {}), application(app),
      bankStore(app, PluginProperties::getInstance().getProgramBanksFolder()),
      previousPresetButton(BinaryResources::getImage("IconPrev.png"), 0.75f, {}),
      nextPresetButton(BinaryResources::getImage("IconNext.png"), 0.75f, {}),
      resizeButton(BinaryResources::getImage("IconResize.png"), 0.75f, {}),
      routingLockButton(BinaryResources::getImage("ButtonLock.png"), 0.75f, false, {}),
      updateButton(BinaryResources::getImage("IconRefreshYellow.png"), 1.0f, {}), tooltipWindow(this, 700),
      stompboxesView(app, "StompboxesView"), amplifierView(app, "AmpView"), cabinetView(app, "CabinetView"),
      effectsView(app, "EffectsView"), footer(app, "Footer"),
      updateNotice(app, "UpdatedVersionAvailableView"), resizer(this, &constrainer)
{
    // modelArt is declared last and so destroyed before these views: their destructors must not
    // use the pointer they get here.
    for (ModuleEditorContainer* view :
         std::initializer_list<ModuleEditorContainer*>{&stompboxesView, &amplifierView, &effectsView})
        view->setModelArt(&modelArt);
    buildViews();
    buildHeader();
    // buildViews leaves all four views visible, so this has to follow it to hide three of them.
    setActiveView(viewOf(application.getSessionMetadataValue(Metadata::Session::ActiveView)));
    connectHeaderActions();
    refreshPresetSelector(true);
    describeControls();
    restoreSessionSize();
}

void KavaroAudioApplicationEditor::buildViews()
{
    footer.setAlwaysOnTop(true);
    // The update notice and its dimmer lie over everything, the footer included.
    updateNotice.setAlwaysOnTop(true);

    const juce::Image logoImage = BinaryResources::getImage("Logo.png");
    logo.setImage(logoImage);
    // The division is truncated: a picture 350 pixels wide gets a width of 200, and one of 351
    // also gets 200.
    logo.setSize(static_cast<int>(logoImage.getWidth() / 1.75),
                 static_cast<int>(logoImage.getHeight() / 1.75));

    for (auto* viewport : {&stompboxesViewport, &effectsViewport})
    {
        viewport->setSize(referenceWidth, referenceHeight);
        // Horizontal scrolling only: no vertical bar and no vertical movement without one, while
        // the last argument keeps horizontal scrolling possible even where the bar is not shown.
        viewport->setScrollBarsShown(false, true, false, true);
        viewport->setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::all);
        viewport->setScrollBarThickness(8);
        // The second argument, false, puts the horizontal bar at the top edge instead of the
        // bottom.
        viewport->setScrollBarPosition(true, false);
    }
    // The views are members of the window, so false tells the viewport not to delete them.
    stompboxesViewport.setViewedComponent(&stompboxesView, false);
    stompboxesView.setViewport(&stompboxesViewport);
    effectsViewport.setViewedComponent(&effectsView, false);
    effectsView.setViewport(&effectsViewport);

    addAndMakeVisible(stompboxesViewport);
    addAndMakeVisible(amplifierView);
    addAndMakeVisible(cabinetView);
    addAndMakeVisible(effectsViewport);
    addAndMakeVisible(resizeButton);
}

void KavaroAudioApplicationEditor::buildHeader()
{
    // Item ids start at 1, because a JUCE combo box uses 0 for no selection.
    routingSelector.addItem(toJuceString(Metadata::Value::RoutingMono), 1);
    routingSelector.addItem(toJuceString(Metadata::Value::RoutingMonoToStereo), 2);
    routingSelector.addItem(toJuceString(Metadata::Value::RoutingStereo), 3);
    routingSelector.clickCallback = [this] { prepareRoutingPopup(); };
    presetSelector.clickCallback = [this] { refreshPresetSelector(false); };

    addMakeVisibleAndListen(presetSelector, -1);
    addMakeVisibleAndListen(nextPresetButton, -1);
    addMakeVisibleAndListen(previousPresetButton, -1);
    addMakeVisibleAndListen(userManualButton, -1);
    addMakeVisibleAndListen(routingLockButton, -1);
    addMakeVisibleAndListen(routingSelector, -1);
    // Undo and redo are shown and served: users expect them beside the preset selector.
    addMakeVisibleAndListen(undoButton, -1);
    addMakeVisibleAndListen(redoButton, -1);

    addAndMakeVisible(presetsLabel);
    addAndMakeVisible(routingLabel);
    addAndMakeVisible(versionLabel);
    // Added without being shown: describeControls decides on the three tempo controls, and the
    // update button and notice also start hidden.
    addChildComponent(tempoLabel);
    addChildComponent(bpmLabel);
    addChildComponent(tapTempoButton);
    addChildComponent(updateButton);
    addAndMakeVisible(footer);
    // addMakeVisibleAndListen would have shown the button, so the listener is registered by hand.
    updateButton.addListener(this);
    // Added after the footer: of two children that are both always on top, JUCE puts the later one
    // in front.
    addChildComponent(updateNotice);
    tooltipWindow.setOpaque(false);
    addAndMakeVisible(tooltipWindow);
    addAndMakeVisible(resizer);
    addAndMakeVisible(logo);

    // A double click opens the field, a single click does not, and losing the focus discards the
    // typed text, so applyTypedTempo gets only text that was committed.
    bpmLabel.setEditable(false, true, true);
    // Takes the combo box colours, so that the field matches the selectors beside it.
    bpmLabel.setColour(juce::Label::backgroundColourId, findColour(juce::ComboBox::backgroundColourId));
    bpmLabel.setColour(juce::Label::outlineColourId, findColour(juce::ComboBox::outlineColourId));
    bpmLabel.setJustificationType(juce::Justification::centred);
    undoButton.setButtonText("Undo");
    redoButton.setButtonText("Redo");
    tapTempoButton.setButtonText("TAP");
    userManualButton.setButtonText("?");
    presetsLabel.setText("PRESETS", juce::dontSendNotification);
    tempoLabel.setText("TEMPO (BPM)", juce::dontSendNotification);
    routingLabel.setText("ROUTING", juce::dontSendNotification);
    versionLabel.setText("v" + toJuceString(PluginProperties::getInstance().getInternalVersion()) + " " +
                             buildArchitecture(),
                         juce::dontSendNotification);
    for (auto* caption : {&presetsLabel, &tempoLabel, &routingLabel})
        setCaptionFont(*caption, juce::Justification::centred);
    setCaptionFont(versionLabel, juce::Justification::right);
    // Captions lie on the dark header of the background picture.
    for (auto* caption : {&presetsLabel, &tempoLabel, &routingLabel, &versionLabel})
        caption->setColour(juce::Label::textColourId, captionColour);
}

void KavaroAudioApplicationEditor::connectHeaderActions()
{
    resizeButton.onClick = [this] { stepWindowSize(); };
    tapTempoButton.onClick = [this] { tapTempo(Pyravin::AudioApplication::currentTimeMillis()); };
    bpmLabel.onTextChange = [this] { applyTypedTempo(bpmLabel.getText()); };

    using SpecialTarget = Pyravin::MidiBinding::SpecialParameterId;
    // Builds the request for a command of the program instead of a slot parameter: the target is
    // one of the special ids, with the range 0 to 1.
    auto learnData = [](int target)
    {
        Pyravin::MidiLearnRequest::Data data;
        data.parameterId = target;
        data.min = 0.0f;
        data.max = 1.0f;
        data.tap = false;
        return data;
    };
    // Puts the names of the current bank and preset into the request, since the target id alone
    // does not say which preset to select. Without a usable preset the request keeps the value it
    // came with.
    presetSelectorPreprocessor.preprocess = [this](Pyravin::MidiLearnRequest& request)
    {
        if (!hasUsableCurrentPreset())
            return;
        Pyravin::NamedVariantSet selection;
        selection.set("Bank", banks().getDefaultProgramBank().getName());
        selection.set("Preset", banks().getDefaultProgramBank().getDefaultProgram().getName());
        request.data.value = Pyravin::Variant(selection);
    };
    const auto* globalOnly = MidiConfigurableControl::getGlobalOnlyMenuItemStatusChecker();
    // These three targets say all there is to know, so they need no preprocessor; only the preset
    // selector has a value to add.
    tapTempoButton.setMidiLearn(&application, learnData(SpecialTarget::TapTempo), nullptr);
    nextPresetButton.setMidiLearn(&application, learnData(SpecialTarget::PresetNext), nullptr);
    previousPresetButton.setMidiLearn(&application, learnData(SpecialTarget::PresetPrevious), nullptr);
    presetSelector.setMidiLearn(&application, learnData(SpecialTarget::PresetUserSelected),
                                &presetSelectorPreprocessor);
    // The list type is spelled out because the controls differ in class, and no common element
    // type could be deduced from their addresses.
    for (MidiConfigurableControl* control : std::initializer_list<MidiConfigurableControl*>{
             &tapTempoButton, &nextPresetButton, &previousPresetButton, &presetSelector})
        control->setConfigurationMenuItemChecker(globalOnly);
}

void KavaroAudioApplicationEditor::describeControls()
{
    // The title is the name that assistive technology announces; tooltips are set separately.
    auto titled = [](juce::Component& control, const juce::String& title) { control.setTitle(title); };
    previousPresetButton.setTooltip("Previous Preset");
    titled(previousPresetButton, "Previous Preset");
    nextPresetButton.setTooltip("Next Preset");
    titled(nextPresetButton, "Next Preset");
    resizeButton.setTooltip("Resize Graphic User Interface");
    titled(resizeButton, "Resize Graphic User Interface");
    userManualButton.setTooltip("User Manual");
    titled(userManualButton, "User Manual");
    titled(tapTempoButton, "Tap Global Tempo");
    routingLockButton.setTooltip("Lock Audio Routing on Preset change");
    titled(routingLockButton, "Lock Audio Routing on Preset change");
    titled(updateButton, "New version available");
    updateButton.setTooltip("New version available!\nClick to download it");
    titled(bpmLabel, "Global Tempo BPM (double click to edit)");
    // Takes the captions out of the accessibility tree, so a screen reader passes over them.
    for (auto* caption : {&presetsLabel, &routingLabel, &tempoLabel})
        caption->setAccessible(false);

    // The tempo controls belong to the program that keeps its own tempo: the standalone play head.
    tempoControlsShown = dynamic_cast<const Pyravin::AudioApplication::StandaloneBasicAudioPlayHead*>(
                             application.getPlayHead()) != nullptr;
    // The cast gives null for a play head of another type as well as for none, and the controls
    // then stay hidden.
    if (tempoControlsShown)
    {
        tempoLabel.setVisible(true);
        bpmLabel.setVisible(true);
        tapTempoButton.setVisible(true);
    }
}

void KavaroAudioApplicationEditor::restoreSessionSize()
{
    setReferenceSize(referenceWidth, referenceHeight);
    // The limits, 800 x 450 to 1600 x 900, correspond to the scales 0.5 to 1.0 allowed below;
    // change them together.
    constrainer.setSizeLimits(referenceWidth / 2, referenceHeight / 2, referenceWidth, referenceHeight);
    // The cast keeps the ratio at about 1.78; integer division would make it 1.
    constrainer.setFixedAspectRatio(static_cast<double>(referenceWidth) / referenceHeight);

    // A scale that is no finite number gives the default; others are kept within the resizer's limits.
    double scale = 0.75;
    // The default is set again because numberOf may have overwritten it with an infinity or NaN
    // before failing.
    if (!numberOf(application.getSessionMetadataValue(Metadata::Session::GUIScalingFactor), scale))
        scale = 0.75;
    // A stored 0.3 becomes 0.5 and gives a window of 800 x 450; the default of 0.75 gives 1200 x
    // 675.
    scale = juce::jlimit(0.5, 1.0, scale);
    // Setting the size triggers the resize callback, so it waits until all children have been
    // added and set up.
    setSize(static_cast<int>(referenceWidth * scale), static_cast<int>(referenceHeight * scale));
}

KavaroAudioApplicationEditor::~KavaroAudioApplicationEditor()
{
    // Sent first, while every member still exists, so that listeners can still use the window as
    // they let go of it.
    broadcastWindowMessage(Message::WindowClosing);
    // Ends the timer callbacks before the members are torn down.
    stopTimer();
    // A dialog or question still open refers to this window: close it first.
    dialogFieldFocus.reset();
    alertWindow.reset();
}

// The payload is null: the type alone tells listeners what is happening.
void KavaroAudioApplicationEditor::broadcastWindowMessage(int type)
{
    broadcast(type, Message::getCategory(), nullptr);
}

// For a valid view exactly one of the four comparisons holds, so showing one view hides the
// others. Stompboxes and effects are switched through their viewports, because the views inside
// them are not direct children of the window. The session entry is written even when the view
// stays the same, which also happens during construction.
void KavaroAudioApplicationEditor::setActiveView(View::Value view)
{
    activeView = view;
    stompboxesViewport.setVisible(view == View::Stomps);
    amplifierView.setVisible(view == View::Amp);
    cabinetView.setVisible(view == View::Cab);
    effectsViewport.setVisible(view == View::Effects);
    application.setSessionMetadataValue(Metadata::Session::ActiveView, Pyravin::Variant(viewText(view)));
}

// Hidden views are refreshed along with the visible one, which is why setActiveView can simply
// show a view without refreshing it.
void KavaroAudioApplicationEditor::refreshAllViews()
{
    stompboxesView.refreshAllViews();
    amplifierView.refreshAllViews();
    cabinetView.refreshView();
    effectsView.refreshAllViews();
    footer.repaint();
    refreshPresetSelector(true);
}

void KavaroAudioApplicationEditor::changeTunerVisibility()
{
    footer.changeTunerVisibility();
}

// Only stores the function; the check itself does not run here.
void KavaroAudioApplicationEditor::setVersionCheck(std::function<bool()> isLatestVersion)
{
    versionIsLatest = std::move(isLatestVersion);
}

void KavaroAudioApplicationEditor::setVersionSource(UpdatedVersionAvailableComponent::VersionSource source)
{
    updateNotice.setVersionSource(std::move(source));
}

// Two places use the opener, so the update notice is given it first and the window then takes it
// by move. In the other order the notice could receive a moved-from opener.
void KavaroAudioApplicationEditor::setDocumentOpener(Pyravin::juce_ext::SystemViewer::Opener opener)
{
    updateNotice.setOpener(opener);
    documentOpener = std::move(opener);
}
