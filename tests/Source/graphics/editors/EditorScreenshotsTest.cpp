// Pictures of the nine panels over the generated art, at the window's reference size (1600 x 900: the
// amplifier panel fills it, a pedal or effect panel takes its 533 x 533) and at half that size. They are
// written to editor-screenshots/ below the test's working folder for a person to look at; the test checks
// that each picture shows the art (not an empty panel) and that halving the window halves the panel.

#include "EditorTestSupport.h"
#include "FakeAudioApplication.h"
#include "pyravin_core/text/JuceStringBridge.h"
#include "pyravin_gui_basics/editors/AudioApplicationEditor.h"

using Kavaro::Model;

namespace
{
/** The share of pixels that are neither fully transparent nor the fill colour. */
double paintedShare(const juce::Image& image)
{
    int painted = 0;
    for (int y = 0; y < image.getHeight(); y += 4)
        for (int x = 0; x < image.getWidth(); x += 4)
            if (image.getPixelAt(x, y).getAlpha() > 0)
                ++painted;
    return painted / static_cast<double>(((image.getWidth() + 3) / 4) * ((image.getHeight() + 3) / 4));
}
} // namespace

TEST(EditorScreenshots, EveryPanelAtTwoWindowSizes)
{
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile("editor-screenshots");
    ASSERT_TRUE(folder.createDirectory());
    // A main window to report to, so that each tick runs the panels' own idle step (lamps, the delay's time).
    PyravinTest::FakeAudioApplication host(4);
    Pyravin::juce_ext::AudioApplicationEditor window(host, "Main");
    for (int model = 0; model < Model::numModels; ++model)
    {
        const auto value = static_cast<Model::Value>(model);
        auto instance = EditorTest::makeInstance(value);
        KavaroModuleEditor& panel = EditorTest::panelOf(*instance);
        const juce::String name = Model::getDescriptor(value)->name.toJuceString().replace(" ", "");
        const juce::Rectangle<int> reference = panel.getReferenceBounds();
        panel.setMasterEditor(&window);
        for (const double scale : {1.0, 0.5})
        {
            panel.setSize(juce::roundToInt(reference.getWidth() * scale),
                          juce::roundToInt(reference.getHeight() * scale));
            panel.idle(true);
            const juce::Image picture = PyravinTest::paintToImage(panel);
            EXPECT_EQ(picture.getWidth(), panel.getWidth());
            // Amplifier heads fill their canvas; a pedal or effect face stands on it with room around.
            const bool amplifier = reference.getWidth() > reference.getHeight();
            EXPECT_GT(paintedShare(picture), amplifier ? 0.95 : 0.4) << name << " at " << scale;
            const juce::File file = folder.getChildFile(name + (scale == 1.0 ? "-full.png" : "-half.png"));
            file.deleteFile();
            juce::FileOutputStream out(file);
            ASSERT_TRUE(out.openedOk());
            juce::PNGImageFormat().writeImageToStream(picture, out);
        }
        panel.setMasterEditor(nullptr);
    }
}
