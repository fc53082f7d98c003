// The update notice in the main window: opened by the update button, its layout at both ends of the window's
// size range, the versions read at each showing, which download addresses it offers and how it hands one to
// the opener, and its closing.

#include "KavaroWindowFixture.h"
#include "LocalHttpServer.h"
#include "popups/PopupInput.h"
#include "pyravin_core/platform/CompilationInfo.h"
#include "services/KavaroVersionChecker.h"
#include "window/WindowTestAccess.h"

#include <filesystem>

namespace
{
using Access = KavaroAudioApplicationEditorAccess;

class UpdateNotice : public PyravinTest::KavaroWindowFixture
{
protected:
    void startWithSource()
    {
        start(true, 1.0);
        window->setVersionCheck([] { return false; });
        window->setVersionSource(
            {[] { return juce::String("1.2.2"); }, [this] { return latest; }, [this] { return address; }});
        window->setDocumentOpener(
            [this](const juce::String& target, std::function<void(bool)> onOutcome)
            {
                opened.add(target);
                onOutcome(true);
            });
        tick();
    }

    UpdatedVersionAvailableComponent& notice()
    {
        return dynamic_cast<UpdatedVersionAvailableComponent&>(Access::updateNotice(*window));
    }

    /** Shows the notice as the user does: a press on the update button. */
    void show()
    {
        ASSERT_FALSE(notice().isVisible());
        ASSERT_TRUE(Access::updateButton(*window).isVisible());
        PopupTest::pressOn(*window, Access::updateButton(*window));
        ASSERT_TRUE(notice().isVisible());
    }

    void hide()
    {
        notice().setVisible(false);
        PyravinTest::dispatchPendingMessages();
    }

    juce::String latest = "1.3.0";
    juce::String address;
    juce::StringArray opened;
};

std::string boundsOf(const juce::Component& c)
{
    const auto b = c.getBounds();
    return std::to_string(b.getX()) + " " + std::to_string(b.getY()) + " " + std::to_string(b.getWidth()) +
           " " + std::to_string(b.getHeight());
}
} // namespace

// At the window's reference size the notice is 600 x 300 in the window's middle; at half size everything is
// halved: the title 270 x 12 at (150, 10) with a 12-unit font, Download 80 x 22 at (150, 128), the versions
// at (215, 85) and (215, 100).
TEST_F(UpdateNotice, LayoutAtTwoSizes)
{
    startWithSource();
    address = "https://downloads.qvn.example/mac/x.pkg";
    struct Case
    {
        int height;
        const char* notice;
        const char* title;
        float titleFont;
        const char* close;
        const char* download;
        juce::Point<int> installed, latest;
        float textFont;
    } cases[] = {
        {900,
         "500 300 600 300",
         "30 8 540 24",
         24.0f,
         "566 6 28 28",
         "220 234 160 44",
         {430, 170},
         {430, 200},
         22.0f},
        {450,
         "250 150 300 150",
         "15 4 270 12",
         12.0f,
         "283 3 14 14",
         "110 117 80 22",
         {215, 85},
         {215, 100},
         11.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.height);
        window->setSize(c.height * 16 / 9, c.height);
        tick();
        show();
        auto& n = notice();
        EXPECT_EQ(n.getName(), "UpdatedVersionAvailableView");
        EXPECT_EQ(boundsOf(n), c.notice);
        EXPECT_EQ(boundsOf(n.getTitleLabel()), c.title);
        EXPECT_FLOAT_EQ(n.getTitleLabel().getFont().getHeight(), c.titleFont);
        EXPECT_EQ(boundsOf(n.getCloseButton()), c.close);
        EXPECT_EQ(boundsOf(n.getDownloadButton()), c.download);
        EXPECT_EQ(n.getInstalledValue().getBounds().getCentre(), c.installed);
        EXPECT_EQ(n.getLatestValue().getBounds().getCentre(), c.latest);
        for (const auto* label : {&n.getMessageLabel(), &n.getInstalledCaption(), &n.getLatestCaption(),
                                  &n.getInstalledValue(), &n.getLatestValue()})
            EXPECT_FLOAT_EQ(label->getFont().getHeight(), c.textFont);
        // Modal, with the dimmer over the whole window directly behind it.
        EXPECT_TRUE(n.isCurrentlyModal());
        ASSERT_EQ(n.getDimmer().getParentComponent(), n.getParentComponent());
        EXPECT_EQ(n.getDimmer().getBounds(), window->getLocalBounds());
        // Both in front of every other child of the window, the footer included.
        const auto* parent = n.getParentComponent();
        EXPECT_EQ(parent->getIndexOfChildComponent(&n), parent->getNumChildComponents() - 1);
        EXPECT_EQ(parent->getIndexOfChildComponent(&n.getDimmer()) + 1, parent->getIndexOfChildComponent(&n));
        hide();
    }
    EXPECT_EQ(notice().getTitleLabel().getText(), "Version Checker");
    EXPECT_EQ(notice().getInstalledCaption().getText(), "Installed version:");
    EXPECT_EQ(notice().getLatestCaption().getText(), "Latest version:");
    EXPECT_EQ(notice().getDownloadButton().getButtonText(), "Download");
    EXPECT_EQ(notice().getCloseButton().getTitle(), "Close window");
    EXPECT_FALSE(notice().getTitleLabel().isAccessible());
}

// The versions are read at each showing, exactly as the source gives them.
TEST_F(UpdateNotice, VersionsAreReadAtEachShowing)
{
    startWithSource();
    for (const char* newest : {"1.3.0", "1.10.0-beta"})
    {
        latest = newest;
        show();
        EXPECT_EQ(notice().getInstalledValue().getText(), "1.2.2");
        EXPECT_EQ(notice().getLatestValue().getText(), newest);
        hide();
    }
}

// Download is offered only for an https address with a host and without blanks or control characters; a
// press hands the address to the opener whole, as one argument, and leaves the notice open.
TEST_F(UpdateNotice, DownloadOpensOnlyAnHttpsAddress)
{
    startWithSource();
    struct Case
    {
        juce::String address;
        bool offered;
    } cases[] = {
        {"", false},
        {"https://downloads.qvn.example/mac/QVN+Veloria+-+Marrowind+1.3.0.pkg", true},
        {"HTTPS://downloads.qvn.example/win/Setup.exe", true},
        {"http://downloads.qvn.example/mac/x.pkg", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https:///no-host", false},
        {"https://user@downloads.qvn.example/x.pkg", false},
        {"https://downloads.qvn.example:8443/x.pkg", true},
        {"https://downloads.qvn.example:x/x.pkg", false},
        {"https://downloads.qvn.example/a b.pkg", false},
        {"https://downloads.qvn.example/x.pkg\n--new-window", false},
        {" https://downloads.qvn.example/x.pkg", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.address.toStdString());
        address = c.address;
        opened.clear();
        show();
        auto& download = notice().getDownloadButton();
        EXPECT_EQ(download.isVisible(), c.offered);
        if (c.offered)
        {
            PopupTest::pressOn(*window, download);
            PyravinTest::dispatchPendingMessages();
            EXPECT_EQ(opened, juce::StringArray(c.address));
            EXPECT_TRUE(notice().isVisible());
        }
        else
        {
            EXPECT_FALSE(notice().openDownload());
            EXPECT_TRUE(opened.isEmpty());
        }
        hide();
    }
}

// The program's own checker (asking a local server): on this system it gives no installer address, so the
// notice shows the versions and offers no Download; built for macOS it offers the installer's https address.
TEST_F(UpdateNotice, TheCheckersAddressPerSystem)
{
    char pattern[] = "/tmp/kavaro-notice-XXXXXX";
    const std::filesystem::path folder = ::mkdtemp(pattern);
    PyravinTest::LocalHttpServer server(folder);
    server.setRoutes(
        {{"/license_service/api/version/5", {{{"status", 200}, {"body", R"({"version":"1.3.0"})"}}}}});
    startWithSource();
    struct Case
    {
        int system;
        bool offered;
    } cases[] = {{Pyravin::CompilationInfo::getTargetOS(), false}, {Pyravin::CompilationInfo::MacOS, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.system);
        KavaroVersionChecker checker("1.2.2", server.baseUrl() + "/license_service/api/version/", "5",
                                     "QVN Veloria - Marrowind", c.system, false);
        ASSERT_TRUE(checker.refreshLatestVersion().wasOk());
        window->setVersionSource({[&checker] { return checker.mInstalledVersion; },
                                  [&checker] { return checker.getLatestVersion(); },
                                  [&checker] { return checker.getLatestVersionDownloadURL(); }});
        opened.clear();
        show();
        EXPECT_EQ(notice().getLatestValue().getText(), "1.3.0");
        EXPECT_EQ(notice().getDownloadButton().isVisible(), c.offered);
        if (c.offered)
        {
            PopupTest::pressOn(*window, notice().getDownloadButton());
            EXPECT_EQ(opened, juce::StringArray(
                                  "https://downloads.qvn.example/mac/QVN+Veloria+-+Marrowind+1.3.0.pkg"));
        }
        hide();
        window->setVersionSource({});
    }
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

// Escape and the close button hide the notice, take the dimmer away and give the window its input back.
TEST_F(UpdateNotice, EscapeAndTheCloseButtonCloseIt)
{
    startWithSource();
    struct Case
    {
        const char* name;
        std::function<void()> close;
    } cases[] = {
        {"Escape", [this] { PopupTest::pressKey(*window, juce::KeyPress(juce::KeyPress::escapeKey)); }},
        {"close button", [this] { PopupTest::pressOn(*window, notice().getCloseButton()); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        show();
        c.close();
        PyravinTest::dispatchPendingMessages();
        EXPECT_FALSE(notice().isVisible());
        EXPECT_FALSE(notice().isCurrentlyModal());
        EXPECT_EQ(notice().getDimmer().getParentComponent(), nullptr);
        EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);
    }
}
