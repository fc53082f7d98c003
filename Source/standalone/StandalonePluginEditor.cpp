/*
 * Builds the program's window around a plugin holder, which owns the processor, the player and the
 * audio settings, and a content component that shows the processor's editor under an optional
 * notice strip. Size flows outwards from the editor: its size plus the strip's height sets the
 * content, the window follows the content, and the window is then moved back onto a display if
 * needed. The content reaches the holder through the window, so the holder must be created before
 * the content and destroyed after it.
 */
#include "standalone/StandalonePluginEditor.h"
#include "standalone/WindowPlacement.h"

#include "cabinet/KavaroCabinetManager.h"
#include "engine/application/KavaroAudioApplication.h"
#include "graphics/KavaroAudioApplicationEditor.h"
#include "graphics/look_and_feel/KavaroLookAndFeel.h"
#include "graphics/views/FooterComponent.h"
#include "juce_ext/AudioApplication.h"

#include <algorithm>

StandalonePluginEditor::StandalonePluginEditor(
    const juce::String& title, juce::Colour backgroundColour, juce::PropertySet* settings,
    bool takeOwnershipOfSettings, const juce::String& preferredDefaultDeviceName,
    const juce::Array<StandalonePluginHolder::PluginInOuts>& channels, StartUpReport* startUpLinesToHand)
    : juce::DocumentWindow(title, backgroundColour,
                           juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      startUpLines(startUpLinesToHand)
{
    setUsingNativeTitleBar(true);
    setTitleBarButtonsRequired(juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                               false);

    // The Component version is named because ResizableWindow's own warns against adding children
    // beside the content component. Always on top keeps the button above the content that is added
    // later.
    Component::addAndMakeVisible(ioSetupButton);
    ioSetupButton.addListener(this);
    ioSetupButton.setTriggeredOnMouseDown(true);
    ioSetupButton.setAlwaysOnTop(true);

    // Must exist before the content component, whose constructor dereferences it.
    pluginHolder = std::make_unique<StandalonePluginHolder>(settings, takeOwnershipOfSettings,
                                                            preferredDefaultDeviceName, channels);
    // The "MIDI Learn" alert says when no MIDI input can bring the control's message.
    FooterComponent::midiInputCheck() = [holder = pluginHolder.get()]
    {
        for (const juce::MidiDeviceInfo& input : juce::MidiInput::getAvailableDevices())
            if (holder->deviceManager.isMidiInputDeviceEnabled(input.identifier))
                return true;
        return false;
    };

    // Passing true makes the window take the content's size, which the content's constructor has
    // already set, so getWidth() and getHeight() below are valid.
    setContentOwned(new MainContentComponent(*this, &ioSetupButton), true);

    // -100 stands for "no saved position": null settings or a missing key gives it, and one such
    // coordinate is enough to centre the window.
    const int x = settings != nullptr ? settings->getIntValue("windowX", -100) : -100;
    const int y = settings != nullptr ? settings->getIntValue("windowY", -100) : -100;
    if (x == -100 || y == -100)
        centreWithSize(getWidth(), getHeight());
    else
        setBoundsConstrained({x, y, getWidth(), getHeight()});
    keepOnPresentDisplay();
}

// Works on the bounds including the native frame, so that the title bar counts as well, and
// changes only the position. The primary display's area goes first in the list and is not added
// twice.
void StandalonePluginEditor::keepOnPresentDisplay()
{
    juce::Array<juce::Rectangle<int>> areas;
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    if (const auto* main = displays.getPrimaryDisplay())
        areas.add(main->userArea);
    for (const auto& display : displays.displays)
        if (!areas.contains(display.userArea))
            areas.add(display.userArea);
    const auto frameIfKnown = getPeer() != nullptr ? getPeer()->getFrameSizeIfPresent()
                                                   : juce::ComponentPeer::OptionalBorderSize();
    // Without a peer, or while the frame's size is unknown, the frame counts as zero and the bare
    // bounds are used.
    const juce::BorderSize<int> frame = frameIfKnown ? *frameIfKnown : juce::BorderSize<int>();
    const auto outer = frame.addedTo(getBounds());
    const auto placed = WindowPlacement::keepOnDisplays(outer, areas);
    // Converts back from the outer corner to the window's own: with a frame of 4 on the left and
    // 30 on top, an outer corner placed at (0, 0) puts the window at (4, 30).
    if (placed != outer)
        setTopLeftPosition(placed.getX() + frame.getLeft(), placed.getY() + frame.getTop());
}

StandalonePluginEditor::~StandalonePluginEditor()
{
    // The callback holds a bare pointer to the holder, so it goes before the holder does.
    FooterComponent::midiInputCheck() = nullptr;
    if (pluginHolder != nullptr && pluginHolder->settings != nullptr)
    {
        pluginHolder->settings->setValue("windowX", getX());
        pluginHolder->settings->setValue("windowY", getY());
    }
    // The order matters: the player lets go of the processor first, then the content deletes the
    // editor while the processor still exists, and the holder goes last.
    if (pluginHolder != nullptr)
        pluginHolder->player.setProcessor(nullptr);
    clearContentComponent();
    pluginHolder.reset();
}

void StandalonePluginEditor::resized()
{
    juce::DocumentWindow::resized();
    // The button scales with a design width of 1600: at a width of 800 the scale is 0.5, giving a
    // button of 46 by 12 centred 33 from the left. With the native title bar getTitleBarHeight()
    // is 0.
    const float scale = static_cast<float>(getWidth()) / 1600.0f;
    ioSetupButton.setSize(static_cast<int>(92.0f * scale), static_cast<int>(24.0f * scale));
    ioSetupButton.setCentrePosition(
        static_cast<int>(66.0f * scale),
        static_cast<int>(static_cast<float>(getTitleBarHeight()) + 20.0f * scale));
}

void StandalonePluginEditor::closeButtonPressed()
{
    // Only asks the application to quit; the window is not deleted here.
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->systemRequestedQuit();
}

void StandalonePluginEditor::buttonClicked(juce::Button*)
{
    pluginHolder->showAudioSettingsDialog();
}

//==============================================================================
StandalonePluginEditor::MainContentComponent::MainContentComponent(StandalonePluginEditor& window,
                                                                   juce::Button* button)
    : owner(window), notification(this), ioSetupButton(button)
{
    StandalonePluginHolder& holder = *owner.getPluginHolder();
    // May give no editor, in which case applySizeRule falls back to the default size.
    if (holder.processor != nullptr)
        editor.reset(holder.processor->createEditorIfNeeded());
    if (editor != nullptr)
    {
        // Lets a resize made by the editor itself reach applySizeRule, and through it the window.
        editor->addComponentListener(this);
        addAndMakeVisible(*editor);
        if (auto* window = dynamic_cast<KavaroAudioApplicationEditor*>(editor.get()))
            window->prefetchModelArt();
    }
    addChildComponent(notification);

    // The destructor removes this listener unconditionally, which does nothing if it was never
    // added.
    if (holder.hasPotentialFeedbackLoop)
        holder.muteInput.addListener(this);
    holder.audioDeviceProblem.addListener(this);
    // Only the program's application plays the library's cabinets; another processor has none to miss.
    if (auto* bridge = dynamic_cast<Pyravin::juce_ext::AudioApplication*>(holder.processor.get()))
        if (auto* application = dynamic_cast<KavaroAudioApplication*>(&bridge->getApplication()))
        {
            ProgramNotices& notices = application->getNotices();
            if (owner.startUpLines != nullptr)
                notices.takeLines(*owner.startUpLines);
            const KavaroCabinetManager& cabinets = KavaroCabinetManager::getInstance();
            cabinetNotice = juce::String::fromUTF8(cabinets.getMissingArchivesNotice().toStdString().c_str());
            // Without its data folder the window has no artwork either: the start-up notice says it in full,
            // the strip in a line it can show.
            if (cabinets.isDataFolderMissing())
            {
                // The cabinet library printed it when it looked for its folder.
                notices.addLine(cabinets.getMissingArchivesNotice(), Pyravin::String());
                cabinetNotice =
                    juce::String::fromUTF8(cabinets.getMissingDataFolderSummary().toStdString().c_str());
            }
        }
    // The listeners report only later changes, so the first text, visibility and size are set
    // here.
    updateNotification();
}

// The strip shows one message at a time: a device problem hides the cabinet notice, and either
// hides the muted input message. When the device problem clears, the next one in that order comes
// back.
void StandalonePluginEditor::MainContentComponent::updateNotification()
{
    StandalonePluginHolder& holder = *owner.getPluginHolder();
    juce::String message = holder.audioDeviceProblem.toString();
    if (message.isEmpty())
        message = cabinetNotice;
    if (message.isEmpty() && holder.hasPotentialFeedbackLoop &&
        static_cast<bool>(holder.muteInput.getValue()))
        message = "Audio input is muted to avoid feedback loop";
    notification.messageLabel.setText(message, juce::dontSendNotification);
    showNotification = message.isNotEmpty();
    applyVisibilityRule();
    applySizeRule();
}

StandalonePluginEditor::MainContentComponent::~MainContentComponent()
{
    StandalonePluginHolder& holder = *owner.getPluginHolder();
    if (editor != nullptr)
    {
        // Unregistered first, so that no callback arrives during the teardown. The processor must
        // then be told before the deletion, as it keeps a pointer to its active editor.
        editor->removeComponentListener(this);
        if (holder.processor != nullptr)
            holder.processor->editorBeingDeleted(editor.get());
        editor.reset();
    }
    holder.muteInput.removeListener(this);
    holder.audioDeviceProblem.removeListener(this);
}

void StandalonePluginEditor::MainContentComponent::resized()
{
    auto area = getLocalBounds();
    // The strip is cut to the height available, and the editor gets what remains.
    if (showNotification)
        notification.setBounds(area.removeFromTop(std::min(notificationHeight, area.getHeight())));
    if (editor != nullptr)
        editor->setBounds(area);
}

void StandalonePluginEditor::MainContentComponent::valueChanged(juce::Value&)
{
    updateNotification();
}

void StandalonePluginEditor::MainContentComponent::buttonClicked(juce::Button*)
{
    owner.getPluginHolder()->showAudioSettingsDialog();
}

void StandalonePluginEditor::MainContentComponent::componentMovedOrResized(juce::Component&, bool,
                                                                           bool wasResized)
{
    // Setting the editor's bounds in resized() leads back here; it ends because applySizeRule
    // derives the same size again, and unchanged bounds send no callback.
    if (wasResized && editor != nullptr)
        applySizeRule();
}

void StandalonePluginEditor::MainContentComponent::applyVisibilityRule()
{
    notification.setVisible(showNotification);
    // The strip has a settings button of its own, so the window's button shows only while the
    // strip is hidden.
    if (ioSetupButton != nullptr)
        ioSetupButton->setVisible(!showNotification);
}

void StandalonePluginEditor::MainContentComponent::applySizeRule()
{
    const int width = editor != nullptr ? editor->getWidth() : defaultWidth;
    const int height = editor != nullptr ? editor->getHeight() : defaultHeight;
    setSize(width, height + (showNotification ? notificationHeight : 0));
    // setSize lays out only when the size differs; this call covers the case where it does not.
    resized();
    // The window has followed the content's new size: a larger window may now run off its display.
    if (owner.getContentComponent() == this)
        owner.keepOnPresentDisplay();
}

//==============================================================================
StandalonePluginEditor::MainContentComponent::NotificationArea::NotificationArea(
    juce::Button::Listener* settingsButtonListener)
{
    // An opaque component must paint its whole area, which paint() does with two fills: a line one
    // pixel high at the bottom and the rest above it.
    setOpaque(true);
    setAlwaysOnTop(true);
    messageLabel.setColour(juce::Label::textColourId, juce::Colours::black);
    messageLabel.setJustificationType(juce::Justification::centredRight);
    settingsButton.addListener(settingsButtonListener);
    addAndMakeVisible(messageLabel);
    addAndMakeVisible(settingsButton);
}

void StandalonePluginEditor::MainContentComponent::NotificationArea::paint(juce::Graphics& g)
{
    auto area = getLocalBounds();
    const juce::Colour background = KavaroLookAndFeelImpl::getThemeBackgroundColour();
    g.setColour(background.darker(0.5f));
    g.fillRect(area.removeFromBottom(std::min(1, area.getHeight())));
    g.setColour(background.brighter(0.04f).overlaidWith(
        KavaroLookAndFeelImpl::getThemePrimaryColour().withAlpha(0.5f)));
    g.fillRect(area);
}

void StandalonePluginEditor::MainContentComponent::NotificationArea::resized()
{
    auto area = getLocalBounds().reduced(3);
    // The button takes up to 120 pixels and the label the remainder: a strip 800 wide leaves 794
    // inside the margin, so 674 for the text.
    settingsButton.setBounds(area.removeFromRight(std::min(120, area.getWidth())));
    messageLabel.setBounds(area);
}
