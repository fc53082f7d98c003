#include "graphics/KavaroAudioApplicationEditor.h"

#include "graphics/look_and_feel/KavaroLookAndFeel.h"
#include "graphics/resources/BinaryResources.h"
#include "juce_ext/AudioApplication.h"
#include "pyravin_core/text/CharactersConversion.h"
#include "pyravin_core/variant/NamedVariantSet.h"
#include "pyravin_gui_basics/dialogs/AsyncDialogs.h"
#include "pyravin_gui_basics/dialogs/SystemViewer.h"

#include <cmath>

namespace Clipboard
{
Pyravin::ScopedPointer<Pyravin::Program> program;
} // namespace Clipboard

namespace
{
using Metadata = KavaroAudioApplication::Metadata;
using Pyravin::juce_ext::toJuceString;

constexpr int referenceWidth = 1600;
constexpr int referenceHeight = 900;
constexpr int w6 = referenceWidth / 6;
/** The logo's centre: the free middle of the header, between the preset and the tempo controls. */
constexpr int logoCentreX = (w6 + 240 + 4 * w6 - 36) / 2;
constexpr int logoCentreY = 54;
using KavaroViews::captionColour;

/** A session or metadata value as a number; false when it is none (or not finite). */
bool numberOf(const Pyravin::Variant& value, double& number)
{
    if (value.isDouble())
        number = value.doubleValue();
    else if (value.isInteger())
        number = value.intValue();
    else
        return false;
    return std::isfinite(number);
}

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
    static const char* const category = "KavaroAudioApplicationEditor";
    return category;
}

int KavaroAudioApplicationEditor::MenuId::forPreset(int bank, int preset) noexcept
{
    if (bank < 0 || bank >= maximumBanks || preset < 0 || preset >= maximumPresetsPerBank)
        return 0;
    return (bank + 1) * 1000 + preset + 1;
}

KavaroAudioApplicationEditor::KavaroAudioApplicationEditor(KavaroAudioApplication& app)
    : Pyravin::juce_ext::AudioApplicationEditor(processorOf(app), {}), application(app),
      previousPresetButton(BinaryResources::getImage("IconPrev.png"), 0.75f, {}),
      nextPresetButton(BinaryResources::getImage("IconNext.png"), 0.75f, {}),
      resizeButton(BinaryResources::getImage("IconResize.png"), 0.75f, {}),
      routingLockButton(BinaryResources::getImage("ButtonLock.png"), 0.75f, false, {}),
      updateButton(BinaryResources::getImage("IconRefreshYellow.png"), 1.0f, {}), tooltipWindow(this, 700),
      stompboxesView(app, "StompboxesView"), amplifierView(app, "AmpView"), cabinetView(app, "CabinetView"),
      effectsView(app, "EffectsView"), footer(app, "Footer"),
      updateNotice(app, "UpdatedVersionAvailableView"), resizer(this, &constrainer)
{
    footer.setAlwaysOnTop(true);
    // The update notice and its dimmer lie over everything, the footer included.
    updateNotice.setAlwaysOnTop(true);

    const juce::Image logoImage = BinaryResources::getImage("Logo.png");
    logo.setImage(logoImage);
    logo.setSize(static_cast<int>(logoImage.getWidth() / 1.75),
                 static_cast<int>(logoImage.getHeight() / 1.75));

    for (auto* viewport : {&stompboxesViewport, &effectsViewport})
    {
        viewport->setSize(referenceWidth, referenceHeight);
        viewport->setScrollBarsShown(false, true, false, true);
        viewport->setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::all);
        viewport->setScrollBarThickness(8);
        viewport->setScrollBarPosition(true, false);
    }
    stompboxesViewport.setViewedComponent(&stompboxesView, false);
    stompboxesView.setViewport(&stompboxesViewport);
    effectsViewport.setViewedComponent(&effectsView, false);
    effectsView.setViewport(&effectsViewport);

    addAndMakeVisible(stompboxesViewport);
    addAndMakeVisible(amplifierView);
    addAndMakeVisible(cabinetView);
    addAndMakeVisible(effectsViewport);
    addAndMakeVisible(resizeButton);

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
    addChildComponent(tempoLabel);
    addChildComponent(bpmLabel);
    addChildComponent(tapTempoButton);
    addChildComponent(updateButton);
    addAndMakeVisible(footer);
    updateButton.addListener(this);
    addChildComponent(updateNotice);
    tooltipWindow.setOpaque(false);
    addAndMakeVisible(tooltipWindow);
    addAndMakeVisible(resizer);
    addAndMakeVisible(logo);

    bpmLabel.setEditable(false, true, true);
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

    setActiveView(viewOf(application.getSessionMetadataValue(Metadata::Session::ActiveView)));

    resizeButton.onClick = [this] { stepWindowSize(); };
    tapTempoButton.onClick = [this] { tapTempo(Pyravin::AudioApplication::currentTimeMillis()); };
    bpmLabel.onTextChange = [this] { applyTypedTempo(bpmLabel.getText()); };

    auto learnData = [](int target)
    {
        Pyravin::MidiLearnRequest::Data data;
        data.parameterId = target;
        data.min = 0.0f;
        data.max = 1.0f;
        data.tap = false;
        return data;
    };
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
    tapTempoButton.setMidiLearn(&application, learnData(0x10005), nullptr);
    nextPresetButton.setMidiLearn(&application, learnData(0x10000), nullptr);
    previousPresetButton.setMidiLearn(&application, learnData(0x10001), nullptr);
    presetSelector.setMidiLearn(&application, learnData(0x10002), &presetSelectorPreprocessor);
    for (MidiConfigurableControl* control : std::initializer_list<MidiConfigurableControl*>{
             &tapTempoButton, &nextPresetButton, &previousPresetButton, &presetSelector})
        control->setConfigurationMenuItemChecker(globalOnly);

    refreshPresetSelector(true);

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
    for (auto* caption : {&presetsLabel, &routingLabel, &tempoLabel})
        caption->setAccessible(false);

    // The tempo controls belong to the program that keeps its own tempo: the standalone play head.
    tempoControlsShown = dynamic_cast<const Pyravin::AudioApplication::StandaloneBasicAudioPlayHead*>(
                             application.getPlayHead()) != nullptr;
    if (tempoControlsShown)
    {
        tempoLabel.setVisible(true);
        bpmLabel.setVisible(true);
        tapTempoButton.setVisible(true);
    }

    setReferenceSize(referenceWidth, referenceHeight);
    constrainer.setSizeLimits(referenceWidth / 2, referenceHeight / 2, referenceWidth, referenceHeight);
    constrainer.setFixedAspectRatio(static_cast<double>(referenceWidth) / referenceHeight);

    // A scale that is no finite number gives the default; others are kept within the resizer's limits.
    double scale = 0.75;
    if (!numberOf(application.getSessionMetadataValue(Metadata::Session::GUIScalingFactor), scale))
        scale = 0.75;
    scale = juce::jlimit(0.5, 1.0, scale);
    setSize(static_cast<int>(referenceWidth * scale), static_cast<int>(referenceHeight * scale));
}

KavaroAudioApplicationEditor::~KavaroAudioApplicationEditor()
{
    broadcastWindowMessage(Message::WindowClosing);
    stopTimer();
    // A dialog or question still open refers to this window: close it first.
    alertWindow.reset();
}

void KavaroAudioApplicationEditor::broadcastWindowMessage(int type)
{
    broadcast(type, Message::getCategory(), nullptr);
}

bool KavaroAudioApplicationEditor::hasUsableCurrentPreset() const
{
    const auto& list = banks();
    const int bank = list.getDefaultProgramBankIndex();
    if (bank < 0 || bank >= list.size())
        return false;
    const auto& current = list.getProgramBank(bank);
    const int preset = current.getDefaultProgramIndex();
    return preset >= 0 && preset < current.size();
}

void KavaroAudioApplicationEditor::setActiveView(View::Value view)
{
    activeView = view;
    stompboxesViewport.setVisible(view == View::Stomps);
    amplifierView.setVisible(view == View::Amp);
    cabinetView.setVisible(view == View::Cab);
    effectsViewport.setVisible(view == View::Effects);
    application.setSessionMetadataValue(Metadata::Session::ActiveView, Pyravin::Variant(viewText(view)));
}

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

void KavaroAudioApplicationEditor::setVersionCheck(std::function<bool()> isLatestVersion)
{
    versionIsLatest = std::move(isLatestVersion);
}

void KavaroAudioApplicationEditor::setVersionSource(UpdatedVersionAvailableComponent::VersionSource source)
{
    updateNotice.setVersionSource(std::move(source));
}

void KavaroAudioApplicationEditor::setDocumentOpener(Pyravin::juce_ext::SystemViewer::Opener opener)
{
    updateNotice.setOpener(opener);
    documentOpener = std::move(opener);
}

//======================================================================================================================
// Painting, layout and the idle step.

void KavaroAudioApplicationEditor::paint(juce::Graphics& g)
{
    const juce::Image background = BinaryResources::getImage("Background.png");
    if (background.isValid())
        g.drawImage(background, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);
    else
        g.fillAll(KavaroLookAndFeelImpl::getThemeBackgroundColour());
}

void KavaroAudioApplicationEditor::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;

    for (juce::Component* child :
         std::initializer_list<juce::Component*>{&stompboxesViewport, &stompboxesView, &amplifierView,
                                                 &cabinetView, &effectsViewport, &effectsView, &footer})
        helper->setPosition(*child, 0, 0);

    struct Place
    {
        juce::Component& control;
        int width, height, x, y;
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
        if (!helper->isRemembered(place.control))
            place.control.setSize(place.width, place.height);
        if (auto* label = dynamic_cast<juce::Label*>(&place.control))
        {
            label->setMinimumHorizontalScale(0.5f);
            label->setJustificationType(label == &versionLabel ? juce::Justification::right
                                                               : juce::Justification::centred);
        }
        helper->setCenter(place.control, place.x, place.y);
        if (place.font > 0.0f)
            helper->resizeLabelFont(static_cast<juce::Label&>(place.control), place.font);
    }
    updateButton.setIconScalingFactor(0.75f);
    helper->setCenter(updateNotice, referenceWidth / 2, referenceHeight / 2);
    helper->setCenter(logo, logoCentreX, logoCentreY);

    helper->resizeLabelFont(presetsLabel, 16.0f);
    helper->resizeLabelFont(routingLabel, 16.0f);

    resizer.setBounds(getWidth() - 16, getHeight() - 16, 16, 16);
}

void KavaroAudioApplicationEditor::onIdle()
{
    auto& history = application.getUndoRedoHandler();
    undoButton.setEnabled(history.canUndo());
    redoButton.setEnabled(history.canRedo());

    const Pyravin::Variant& locked = application.getSessionMetadataValue(Metadata::Session::RoutingLocked);
    const bool routingLocked = !locked.isNull();
    routingSelector.setEnabled(!routingLocked);
    if (!routingSelector.isChangePending() && hasUsableCurrentPreset())
    {
        const Pyravin::Variant& routing =
            routingLocked ? locked : application.getMetadataValue(Metadata::Routing);
        if (routing.isString())
        {
            const juce::String text = toJuceString(routing.stringValue());
            if (routingSelector.getText() != text)
                routingSelector.setText(text, juce::dontSendNotification);
        }
    }
    if (application.getTotalNumOutputChannels() <= 1 && routingSelector.getSelectedId() != 1)
        routingSelector.setSelectedId(1, juce::dontSendNotification);

    const bool severalPresets = hasUsableCurrentPreset() && banks().getDefaultProgramBank().size() > 1;
    previousPresetButton.setEnabled(severalPresets);
    nextPresetButton.setEnabled(severalPresets);

    routingLockButton.setToggleState(routingLocked, juce::dontSendNotification);

    for (Pyravin::juce_ext::AudioApplicationEditor* view :
         std::initializer_list<Pyravin::juce_ext::AudioApplicationEditor*>{
             &stompboxesView, &amplifierView, &cabinetView, &effectsView, &footer})
        view->idle(false);

    const double ratio = getResizeHelper() != nullptr ? getResizeHelper()->getRatio() : 1.0;
    double stored = 0.0;
    if (!numberOf(application.getSessionMetadataValue(Metadata::Session::GUIScalingFactor), stored) ||
        stored != ratio)
        application.setSessionMetadataValue(Metadata::Session::GUIScalingFactor, Pyravin::Variant(ratio));

    if (tempoControlsShown)
    {
        double tempo = 120.0;
        bool hasTempo = false;
        double bpm = 0.0;
        if (const auto* playHead = application.getPlayHead();
            playHead != nullptr && playHead->getPosition(hasTempo, bpm) && hasTempo)
            tempo = bpm;
        if (!(tempo == lastShownBpm))
        {
            bpmLabel.setText(juce::String(tempo, 1), juce::dontSendNotification);
            lastShownBpm = tempo;
        }
    }

    updateButton.setVisible(versionIsLatest ? !versionIsLatest() : false);
}

//======================================================================================================================
// Header actions.

void KavaroAudioApplicationEditor::prepareRoutingPopup()
{
    const bool severalOutputs = application.getTotalNumOutputChannels() > 1;
    routingSelector.setItemEnabled(2, severalOutputs);
    routingSelector.setItemEnabled(3, severalOutputs);
    if (!severalOutputs)
    {
        routingSelector.setSelectedItemIndex(0, juce::dontSendNotification);
        return;
    }
    if (!hasUsableCurrentPreset())
        return;
    const Pyravin::Variant& routing = application.getMetadataValue(Metadata::Routing);
    if (!routing.isString())
        return;
    const juce::String text = toJuceString(routing.stringValue());
    for (int i = 0; i < routingSelector.getNumItems(); ++i)
        if (routingSelector.getItemText(i) == text)
        {
            routingSelector.setSelectedItemIndex(i, juce::sendNotificationAsync);
            return;
        }
}

void KavaroAudioApplicationEditor::stepWindowSize()
{
    const double ratio = getResizeHelper() != nullptr ? getResizeHelper()->getRatio() : 1.0;
    const double scale = ratio < 0.74 ? 0.75 : ratio < 0.99 ? 1.0 : 0.5;
    setSize(static_cast<int>(referenceWidth * scale), static_cast<int>(referenceHeight * scale));
}

void KavaroAudioApplicationEditor::applyTypedTempo(const juce::String& text)
{
    const std::string bytes = text.toStdString();
    if (Pyravin::Characters::Conversion::isNumber(bytes.c_str(), static_cast<int>(bytes.size())))
    {
        double tempo = Pyravin::Characters::Conversion::toNumber<double>(bytes.c_str());
        tempo = std::max(2.0, std::min(960.0, tempo));
        application.setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(tempo));
        return;
    }
    application.setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(120.0));
    bpmLabel.setText("120.0", juce::dontSendNotification);
}

void KavaroAudioApplicationEditor::tapTempo(int64_t timeMillis)
{
    // One calculator for every main window of the run, apart from the application's own for MIDI taps.
    static Pyravin::TapTempoCalculator calculator(3, 3000, 2.0, 960.0);
    if (calculator.tapAsync(timeMillis))
        application.setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(calculator.getBpm()));
}

//======================================================================================================================
// Buttons and selectors.

void KavaroAudioApplicationEditor::buttonClicked(juce::Button* button)
{
    if (button == &previousPresetButton)
        switchPreset(SwitchEntry::Previous, -1, -1);
    else if (button == &nextPresetButton)
        switchPreset(SwitchEntry::Next, -1, -1);
    else if (button == &undoButton || button == &redoButton)
    {
        auto& history = application.getUndoRedoHandler();
        if (button == &undoButton ? history.undo() : history.redo())
            refreshAllViews(); // selectors and module panels show what the step brought back
    }
    else if (button == &userManualButton)
        openUserManual();
    else if (button == &routingLockButton)
        toggleRoutingLock();
    else if (button == &updateButton)
        updateNotice.setVisible(!updateNotice.isVisible());
}

void KavaroAudioApplicationEditor::toggleRoutingLock()
{
    using Session = Metadata::Session;
    if (routingLockButton.getToggleState())
    {
        if (hasUsableCurrentPreset())
            application.setSessionMetadataValue(Session::RoutingLocked,
                                                application.getMetadataValue(Metadata::Routing));
        return;
    }
    const Pyravin::Variant locked = application.getSessionMetadataValue(Session::RoutingLocked);
    application.setSessionMetadataValue(Session::RoutingLocked, Pyravin::Variant::null);
    if (!locked.isNull() && hasUsableCurrentPreset())
        application.setMetadataValue(Metadata::Routing, locked);
}

void KavaroAudioApplicationEditor::openUserManual()
{
    const juce::String path =
        toJuceString(PluginProperties::getInstance().getApplicationManualFile().getFullPath());
    const juce::String notFound = "Manual not found, please reinstall the plug-in";
    if (!juce::File::isAbsolutePath(path) || !juce::File(path).existsAsFile())
    {
        showError(notFound, nullptr);
        return;
    }
    // The viewer's outcome arrives later; the window may be gone by then.
    juce::Component::SafePointer<KavaroAudioApplicationEditor> window(this);
    auto onOutcome = [window, notFound](bool opened)
    {
        if (window != nullptr && !opened)
            window->showError(notFound, nullptr);
    };
    if (documentOpener)
        documentOpener(path, onOutcome);
    else
        Pyravin::juce_ext::SystemViewer::open(path, onOutcome);
}

void KavaroAudioApplicationEditor::comboBoxChanged(juce::ComboBox* comboBox)
{
    if (comboBox == &routingSelector)
    {
        if (hasUsableCurrentPreset() && routingSelector.getSelectedId() != 0)
            application.setMetadataValue(Metadata::Routing,
                                         Pyravin::juce_ext::fromJuceString(routingSelector.getText()));
        return;
    }
    if (comboBox != &presetSelector)
        return;

    const int id = presetSelector.getSelectedId();
    switch (id)
    {
    case MenuId::newPreset:
        addPreset();
        break;
    case MenuId::revert:
        revertPreset();
        break;
    case MenuId::renamePreset:
        renamePreset();
        break;
    case MenuId::save:
        savePreset();
        break;
    case MenuId::deletePreset:
        removePreset();
        break;
    case MenuId::copy:
        copyPresetToClipboard();
        break;
    case MenuId::paste:
        pastePreset();
        break;
    case MenuId::newBank:
        addBank();
        break;
    case MenuId::renameBank:
        renameBank();
        break;
    case MenuId::deleteBank:
        removeBank();
        break;
    default:
        if (id > 0 && id < MenuId::newPreset)
            switchPreset(SwitchEntry::Menu, id / 1000 - 1, id % 1000 - 1);
        break;
    }
    refreshPresetSelector(true);
}

//======================================================================================================================
// Dialogs.

void KavaroAudioApplicationEditor::showDialog(std::unique_ptr<juce::AlertWindow> dialog,
                                              std::function<void(int)> onResult)
{
    alertWindow = std::move(dialog);
    juce::Component::SafePointer<juce::AlertWindow> shown(alertWindow.get());
    // The dialog opens inside the window, as its warnings and errors do (AlertManager): a warning the dialog
    // raises is then a later sibling, drawn above the dialog instead of behind it on another layer.
    addChildComponent(*alertWindow);
    alertWindow->setAlwaysOnTop(true);
    alertWindow->centreAroundComponent(this, alertWindow->getWidth(), alertWindow->getHeight());
    alertWindow->setVisible(true);
    alertWindow->toFront(true);
    alertWindow->enterModalState(true,
                                 juce::ModalCallbackFunction::create(
                                     [shown, onResult = std::move(onResult)](int result)
                                     {
                                         if (shown != nullptr)
                                             onResult(result);
                                     }),
                                 false);
}

void KavaroAudioApplicationEditor::showError(const juce::String& message, std::function<void()> afterClosing)
{
    juce::Component::SafePointer<KavaroAudioApplicationEditor> window(this);
    Pyravin::juce_ext::AsyncDialogs::get().showMessageBox(
        juce::MessageBoxIconType::WarningIcon, "Error", message, "OK", this,
        [window, afterClosing = std::move(afterClosing)](int)
        {
            if (window != nullptr && afterClosing)
                afterClosing();
        });
}

juce::String KavaroAudioApplicationEditor::banksFolderPath() const
{
    return toJuceString(PluginProperties::getInstance().getProgramBanksFolder().getFullPath());
}
