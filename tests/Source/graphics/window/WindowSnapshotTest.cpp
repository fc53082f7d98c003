// Pictures of the whole window at both ends of its size range, written beside the test program
// (window-1600x900.png, window-800x450.png) for a look by eye, with a few pixels checked.

#include "KavaroWindowFixture.h"
#include "window/WindowTestAccess.h"

#include <gtest/gtest.h>

namespace
{
using Access = KavaroAudioApplicationEditorAccess;

class WindowSnapshot : public PyravinTest::KavaroWindowFixture
{
};
} // namespace

TEST_F(WindowSnapshot, BothSizesArePaintedWithTheGeneratedArt)
{
    start(true, 1.0);
    for (const int height : {900, 450})
    {
        window->setSize(height * 16 / 9, height);
        tick();
        const juce::Image image = PyravinTest::paintToImage(*window);
        const juce::File file = juce::File(PYRAVIN_TEST_BINARY_DIR)
                                    .getChildFile("window-" + juce::String(image.getWidth()) + "x" +
                                                  juce::String(image.getHeight()) + ".png");
        file.deleteFile();
        juce::FileOutputStream stream(file);
        ASSERT_TRUE(stream.openedOk());
        juce::PNGImageFormat().writeImageToStream(image, stream);

        // The background covers the window: no transparent pixel in its corners or centre.
        for (const auto point : {juce::Point<int>(2, image.getHeight() - 2),
                                 juce::Point<int>(image.getWidth() / 2, image.getHeight() / 2),
                                 juce::Point<int>(image.getWidth() - 2, 2)})
            EXPECT_EQ(image.getPixelAt(point.x, point.y).getAlpha(), 255) << point.toString();
        // The logo is drawn at the top left.
        const auto logo = Access::logo(*window).getBounds();
        bool logoDrawn = false;
        const juce::Colour background = image.getPixelAt(logo.getRight() + 40, 4);
        for (int x = logo.getX(); x < logo.getRight() && !logoDrawn; x += 2)
            for (int y = logo.getY(); y < logo.getBottom() && !logoDrawn; y += 2)
                logoDrawn = image.getPixelAt(x, y) != background;
        EXPECT_TRUE(logoDrawn);
    }
}

namespace
{
void writeSnapshot(juce::Component& window, const juce::String& name)
{
    const juce::Image image = PyravinTest::paintToImage(window);
    const juce::File file = juce::File(PYRAVIN_TEST_BINARY_DIR)
                                .getChildFile("window-" + name + "-" + juce::String(image.getWidth()) + "x" +
                                              juce::String(image.getHeight()) + ".png");
    file.deleteFile();
    juce::FileOutputStream stream(file);
    ASSERT_TRUE(stream.openedOk());
    juce::PNGImageFormat().writeImageToStream(image, stream);
}
} // namespace

// The whole window with each of its four views, and with each amplifier's panel in the amplifier view (the
// factory preset fills the stompbox and effect slots with the other six panels), at both ends of the size
// range: window-<view>-<width>x<height>.png beside the test program, for a look by eye.
TEST_F(WindowSnapshot, EveryViewAndEveryPanelInItsView)
{
    start(true, 1.0);
    using View = KavaroAudioApplicationEditor::View;
    const std::pair<View::Value, const char*> views[] = {
        {View::Stomps, "stomps"}, {View::Amp, "amp"}, {View::Cab, "cab"}, {View::Effects, "effects"}};
    for (const int height : {900, 450})
    {
        window->setSize(height * 16 / 9, height);
        for (const auto& [view, name] : views)
        {
            window->setActiveView(view);
            tick();
            EXPECT_EQ(window->getActiveView(), view);
            writeSnapshot(*window, name);
        }
    }

    window->setActiveView(View::Amp);
    const std::pair<Kavaro::Model::Value, const char*> amplifiers[] = {
        {Kavaro::Model::VudaveDuzeder, "amp-dodud-oridud"},
        {Kavaro::Model::MarshallJCM800HotModV2, "amp-vere-ruzirir"},
        {Kavaro::Model::DidurarivOvizudAvurazoro, "amp-didurariv"}};
    for (const auto& [model, name] : amplifiers)
    {
        ASSERT_NE(application().getController().insertModule(model, 4), nullptr) << name;
        window->refreshAllViews(); // as the model selector's closing does
        for (const int height : {900, 450})
        {
            window->setSize(height * 16 / 9, height);
            tick();
            writeSnapshot(*window, name);
        }
    }
}

namespace
{
class NamePromptFaults : public PyravinTest::KavaroWindowFixture
{
};
} // namespace

// The name prompts show their title, message and text field with no icon drawn over them; the preset and
// bank prompts are written beside the test program (window-name-prompt-<kind>.png) for a look by eye.
TEST_F(NamePromptFaults, NoIconOverTheTitleAndTheField)
{
    start(true, 1.0);
    const std::pair<void (KavaroAudioApplicationEditor::*)(), const char*> prompts[] = {
        {&KavaroAudioApplicationEditor::addPreset, "preset"},
        {&KavaroAudioApplicationEditor::addBank, "bank"}};
    for (const auto& [open, kind] : prompts)
    {
        SCOPED_TRACE(kind);
        (window.get()->*open)();
        juce::AlertWindow* dialog = window->getAlertWindow();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->getAlertType(), juce::MessageBoxIconType::NoIcon);
        const juce::Image image = PyravinTest::paintToImage(*dialog);
        const juce::File file = juce::File(PYRAVIN_TEST_BINARY_DIR)
                                    .getChildFile("window-name-prompt-" + juce::String(kind) + ".png");
        file.deleteFile();
        juce::FileOutputStream stream(file);
        ASSERT_TRUE(stream.openedOk());
        juce::PNGImageFormat().writeImageToStream(image, stream);
        answerDialog(0);
    }
}
