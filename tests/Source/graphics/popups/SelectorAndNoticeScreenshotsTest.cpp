// Pictures of the model selector (from the amplifier and the effects view) and of the update notice over the
// main window at both ends of its size range, written beside the test program
// (window-popup-<name>-<width>x<height>.png) for a look by eye, with a few pixels checked.

#include "KavaroWindowFixture.h"
#include "popups/PopupInput.h"
#include "window/WindowTestAccess.h"

namespace
{
using Access = KavaroAudioApplicationEditorAccess;

class SelectorAndNoticeScreenshots : public PyravinTest::KavaroWindowFixture
{
protected:
    juce::Image writeSnapshot(const juce::String& name)
    {
        const juce::Image image = PyravinTest::paintToImage(*window);
        const juce::File file =
            juce::File(PYRAVIN_TEST_BINARY_DIR)
                .getChildFile("window-popup-" + name + "-" + juce::String(image.getWidth()) + "x" +
                              juce::String(image.getHeight()) + ".png");
        file.deleteFile();
        juce::FileOutputStream stream(file);
        EXPECT_TRUE(stream.openedOk());
        juce::PNGImageFormat().writeImageToStream(image, stream);
        return image;
    }
};
} // namespace

TEST_F(SelectorAndNoticeScreenshots, BothPopupsAtBothSizes)
{
    start(true, 1.0);
    window->setVersionCheck([] { return false; });
    window->setVersionSource({[] { return juce::String("1.2.2"); }, [] { return juce::String("1.3.0"); },
                              [] { return juce::String("https://downloads.qvn.example/mac/x.pkg"); }});
    using View = KavaroAudioApplicationEditor::View;
    auto& amplifierView = dynamic_cast<AmplifierComponent&>(Access::amplifierView(*window));
    auto& effectsView = Access::effectsView(*window);
    for (const int height : {900, 450})
    {
        window->setSize(height * 16 / 9, height);

        window->setActiveView(View::Amp);
        tick();
        PopupTest::pressOn(*window, amplifierView.getModelButton());
        ASSERT_TRUE(amplifierView.getModelSelector().isShowing());
        tick();
        const juce::Image amp = writeSnapshot("model-selector-amp");
        // The first row's picture is drawn: not the plain white of the selector's background.
        auto& ampSelector = amplifierView.getModelSelector();
        auto* firstRow = ampSelector.getList().getCellComponent(1, 0);
        ASSERT_NE(firstRow, nullptr);
        const auto inPicture = window->getLocalPoint(
            firstRow, juce::Point<int>(firstRow->getHeight() / 2, firstRow->getHeight() / 2));
        EXPECT_NE(amp.getPixelAt(inPicture.x, inPicture.y), juce::Colours::white);
        ampSelector.close();
        PyravinTest::dispatchPendingMessages();

        window->setActiveView(View::Effects);
        tick();
        PopupTest::pressOn(*window, effectsView.getSelectButton(1));
        ASSERT_TRUE(effectsView.getModelSelector().isShowing());
        tick();
        writeSnapshot("model-selector-effects");
        effectsView.getModelSelector().close();
        PyravinTest::dispatchPendingMessages();

        window->setActiveView(View::Amp);
        tick();
        PopupTest::pressOn(*window, Access::updateButton(*window));
        ASSERT_TRUE(Access::updateNotice(*window).isShowing());
        const juce::Image notice = writeSnapshot("update-notice");
        // The dimmer darkens the window beside the notice; the notice itself is the theme's white.
        const auto area = Access::updateNotice(*window).getBounds();
        EXPECT_EQ(notice.getPixelAt(area.getX() + 4, area.getCentreY()), juce::Colours::white);
        Access::updateNotice(*window).setVisible(false);
        PyravinTest::dispatchPendingMessages();
    }
}
