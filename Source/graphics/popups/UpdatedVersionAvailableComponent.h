#pragma once

#include "pyravin_gui_basics/dialogs/SystemViewer.h"

#include "engine/application/KavaroAudioApplication.h"
#include "graphics/popups/BasePopupComponent.h"
#include "pyravin_gui_basics/controls/IconButtons.h"

#include <functional>

/**
 * The update notice: tells the user that a newer version exists, shows the installed and the latest version
 * (read afresh at every showing) and offers "Download", which opens the installer's address in the desktop's
 * browser and leaves the notice open. Closed by its close button or Escape. Reference canvas 600 x 300.
 *
 * The versions and the address come from a VersionSource (the program hands it the version checker's); only
 * an https address is ever opened, passed to the opener whole as one argument, and "Download" is hidden while
 * there is none (on systems without an installer download the checker gives an empty address).
 */
class UpdatedVersionAvailableComponent : public BasePopupComponent
{
public:
    /** Where the notice reads its texts; an unset function reads as empty (the installed version then comes
        from the product descriptor). */
    struct VersionSource
    {
        std::function<juce::String()> installedVersion;
        std::function<juce::String()> latestVersion;
        std::function<juce::String()> downloadAddress;
    };

    UpdatedVersionAvailableComponent(KavaroAudioApplication& application, const juce::String& name);
    ~UpdatedVersionAvailableComponent() override;

    void paint(juce::Graphics& g) override;
    void onResize() override;
    void onVisibilityChanged() override;
    bool keyPressed(const juce::KeyPress& key) override;

    void setVersionSource(VersionSource source);
    /** How an address is opened (default: Pyravin::juce_ext::SystemViewer). */
    void setOpener(Pyravin::juce_ext::SystemViewer::Opener opener);

    /** Hands the download address to the opener when it is one that may be opened (false otherwise). An
        opener that then fails leaves the popup as it is and is written to the log. */
    bool openDownload();
    /** Whether an address may be opened: an https address with a host, without blanks or control characters.
     */
    static bool isOpenableDownloadAddress(const juce::String& address);

    const juce::Label& getTitleLabel() const noexcept { return titleLabel; }
    IconButton& getCloseButton() noexcept { return closeButton; }
    juce::TextButton& getDownloadButton() noexcept { return downloadButton; }
    const juce::Label& getMessageLabel() const noexcept { return messageLabel; }
    const juce::Label& getInstalledCaption() const noexcept { return installedCaption; }
    const juce::Label& getLatestCaption() const noexcept { return latestCaption; }
    const juce::Label& getInstalledValue() const noexcept { return installedValue; }
    const juce::Label& getLatestValue() const noexcept { return latestValue; }

    static constexpr int referenceWidth = 600;
    static constexpr int referenceHeight = 300;

private:
    juce::String downloadAddress() const;

    juce::Label titleLabel;
    IconButton closeButton;
    juce::TextButton downloadButton;
    juce::Label messageLabel;
    juce::Label installedCaption;
    juce::Label latestCaption;
    juce::Label installedValue;
    juce::Label latestValue;
    VersionSource versions;
    Pyravin::juce_ext::SystemViewer::Opener opener;
};
