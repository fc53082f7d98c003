/*
 * Shows the installed version beside the latest one and can send the user to the download. The
 * texts and the address come from replaceable functions that are read when the visibility changes,
 * so a source set while the popup is up shows only at the next change. The address is read and
 * tested again at the click, since the button's visibility reflects only the earlier reading.
 * Opening goes through an injected opener or else the system's viewer, and its outcome reaches
 * only the log.
 */
#include "graphics/popups/UpdatedVersionAvailableComponent.h"

#include "engine/application/PluginProperties.h"
#include "graphics/look_and_feel/KavaroLookAndFeel.h"
#include "graphics/resources/BinaryResources.h"
#include "juce_ext/AudioApplication.h"
#include "pyravin_core/logging/ConsoleLogger.h"
#include "pyravin_core/text/JuceStringBridge.h"
#include "pyravin_gui_basics/dialogs/SystemViewer.h"

namespace
{
// Calling an empty std::function throws, so an unset source is turned into an empty text here.
juce::String read(const std::function<juce::String()>& text)
{
    return text ? text() : juce::String();
}
} // namespace

UpdatedVersionAvailableComponent::UpdatedVersionAvailableComponent(KavaroAudioApplication& application,
                                                                   const juce::String& name)
    : BasePopupComponent(*Pyravin::juce_ext::AudioApplication::getBridgeOf(application), name),
      closeButton(BinaryResources::getImage("IconClose.png"), 0.75f, juce::String())
{
    titleLabel.setText("Version Checker", juce::dontSendNotification);
    titleLabel.setJustificationType(juce::Justification::centred);
    titleLabel.setFont(juce::Font(KavaroLookAndFeelImpl::Fonts::getDefaultFontBold()).withHeight(20.0f));

    downloadButton.setButtonText("Download");
    messageLabel.setText(
        "An updated version of this product is available for download.\n"
        "We suggest you to always keep your software up to date for improved performance and "
        "stability.",
        juce::dontSendNotification);
    installedCaption.setText("Installed version:", juce::dontSendNotification);
    latestCaption.setText("Latest version:", juce::dontSendNotification);
    installedCaption.setJustificationType(juce::Justification::centredRight);
    latestCaption.setJustificationType(juce::Justification::centredRight);
    installedValue.setJustificationType(juce::Justification::centredLeft);
    latestValue.setJustificationType(juce::Justification::centredLeft);

    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &titleLabel, &closeButton, &messageLabel, &installedCaption, &latestCaption, &installedValue,
             &latestValue, &downloadButton})
        addAndMakeVisible(child);

    closeButton.onClick = [this] { setVisible(false); };
    closeButton.addShortcut(juce::KeyPress(juce::KeyPress::escapeKey));
    downloadButton.onClick = [this] { openDownload(); };

    titleLabel.setAccessible(false);
    closeButton.setTitle("Close window");

    setReferenceSize(referenceWidth, referenceHeight);
}

UpdatedVersionAvailableComponent::~UpdatedVersionAvailableComponent() = default;

void UpdatedVersionAvailableComponent::setVersionSource(VersionSource source)
{
    versions = std::move(source);
}

void UpdatedVersionAvailableComponent::setOpener(Pyravin::juce_ext::SystemViewer::Opener newOpener)
{
    opener = std::move(newOpener);
}

void UpdatedVersionAvailableComponent::paint(juce::Graphics& g)
{
    g.fillAll(KavaroLookAndFeel::getInstance().findColour(juce::ResizableWindow::backgroundColourId));
}

void UpdatedVersionAvailableComponent::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;
    constexpr int w = referenceWidth;
    titleLabel.setSize(static_cast<int>(0.9 * w), 24);
    closeButton.setSize(28, 28);
    for (auto* label : {&installedCaption, &latestCaption, &installedValue, &latestValue})
        label->setSize(240, 32);
    messageLabel.setSize(560, 120);
    downloadButton.setSize(160, 44);

    helper->setCenter(titleLabel, w / 2, 20);
    helper->setCenter(closeButton, w - 20, 20);
    helper->setCenter(messageLabel, w / 2, 100);
    // Captions and values are 240 wide and centred 130 either side of the middle, so captions span
    // 50 to 290 and values 310 to 550. With captions aligned right and values left, each pair
    // meets across a gap of 20.
    helper->setCenter(installedCaption, w / 2 - 130, 170);
    helper->setCenter(latestCaption, w / 2 - 130, 200);
    helper->setCenter(installedValue, w / 2 + 130, 170);
    helper->setCenter(latestValue, w / 2 + 130, 200);
    helper->setCenter(downloadButton, w / 2, 256);

    helper->resizeLabelFont(titleLabel, 24.0f);
    for (auto* label : {&messageLabel, &installedCaption, &latestCaption, &installedValue, &latestValue})
        helper->resizeLabelFont(*label, 22.0f);
}

void UpdatedVersionAvailableComponent::onVisibilityChanged()
{
    juce::String installed = read(versions.installedVersion);
    // The fallback depends on whether the function is set, not on what it returns: a set function
    // that gives an empty text leaves the field empty.
    if (!versions.installedVersion)
        installed = PluginProperties::getInstance().getInternalVersion().toJuceString();
    installedValue.setText(installed, juce::dontSendNotification);
    latestValue.setText(read(versions.latestVersion), juce::dontSendNotification);
    downloadButton.setVisible(isOpenableDownloadAddress(downloadAddress()));
}

bool UpdatedVersionAvailableComponent::keyPressed(const juce::KeyPress& key)
{
    // The comparison includes modifier keys, so Escape with Shift held is not taken. Returning
    // false lets the key travel on to the parent component.
    if (key != juce::KeyPress(juce::KeyPress::escapeKey))
        return false;
    setVisible(false);
    return true;
}

juce::String UpdatedVersionAvailableComponent::downloadAddress() const
{
    return read(versions.downloadAddress);
}

// The first failed test refuses the address. An empty text already fails the scheme test, which is
// what hides the button when there is no download. A length of exactly 2048 still passes, and the
// scheme may be in upper or lower case.
bool UpdatedVersionAvailableComponent::isOpenableDownloadAddress(const juce::String& address)
{
    constexpr int maximumLength = 2048;
    const juce::String scheme = "https://";
    if (address.length() > maximumLength || !address.startsWithIgnoreCase(scheme))
        return false;
    // Printable ASCII only: no blank, control character or look-alike ever reaches the browser.
    for (const auto character : address)
        if (character <= 0x20 || character >= 0x7f)
            return false;
    // The authority is a host name with an optional port: no user part that could disguise the host.
    const juce::String rest = address.substring(scheme.length());
    // Path, query or fragment ends the authority, whichever comes first. If "a.b:443/x" follows
    // the scheme, end is 7, the authority is "a.b:443", the host "a.b" and the port "443".
    const int end = rest.indexOfAnyOf("/?#");
    const juce::String authority = end < 0 ? rest : rest.substring(0, end);
    const juce::String host = authority.upToFirstOccurrenceOf(":", false, false);
    const juce::String port = authority.fromFirstOccurrenceOf(":", false, false);
    return host.isNotEmpty() &&
           host.containsOnly("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") &&
           !host.startsWithChar('.') && !host.startsWithChar('-') &&
           (!authority.containsChar(':') || (port.isNotEmpty() && port.containsOnly("0123456789")));
}

bool UpdatedVersionAvailableComponent::openDownload()
{
    const juce::String address = downloadAddress();
    if (!isOpenableDownloadAddress(address))
        return false;
    // The browser's outcome reports nothing to the player: the popup stays as it is either way.
    auto onOutcome = [address](bool opened)
    {
        // The lambda holds a copy of the address and no pointer to the popup, so it can still run
        // after the popup is gone.
        if (!opened)
            Pyravin::ConsoleLogger::getInstance().print(
                Pyravin::WARN, Pyravin::String("Could not open the download address ") +
                                   Pyravin::juce_ext::fromJuceString(address));
    };
    if (opener)
        opener(address, onOutcome);
    else
        Pyravin::juce_ext::SystemViewer::open(address, onOutcome);
    // True means the address was handed over; whether it opened is known only to the outcome
    // callback.
    return true;
}
