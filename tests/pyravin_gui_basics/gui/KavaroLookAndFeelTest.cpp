/*
 * Checks the application theme at three levels: the embedded fonts, the values the look and feel
 * returns, and the pixels it paints. Fonts are followed from their raw bytes to a glyph outline,
 * so a face that loads but cannot draw also fails. Widgets are painted into images and sampled at
 * chosen points, where a transparent corner shows rounding and a body pixel shows the theme
 * colour. The look and feel is a shared singleton, and the tests read from it without changing it.
 */
#include "graphics/look_and_feel/KavaroLookAndFeel.h"
#include "GuiTestEnvironment.h"
#include "graphics/resources/BinaryResourcesFonts.h"

#include <gtest/gtest.h>

TEST(KavaroLookAndFeel, EmbeddedFacesLoad)
{
    using Fonts = KavaroLookAndFeelImpl::Fonts;
    struct Case
    {
        juce::Typeface::Ptr face;
        const char* family;
        const char* data;
        int size;
    };
    const Case cases[] = {
        {Fonts::getDefaultFont(), "Inter", BinaryResourcesFonts::InterMedium_ttf,
         BinaryResourcesFonts::InterMedium_ttfSize},
        {Fonts::getDefaultFontBold(), "Inter", BinaryResourcesFonts::InterBold_ttf,
         BinaryResourcesFonts::InterBold_ttfSize},
        {Fonts::getDefaultFontItalic(), "Inter", BinaryResourcesFonts::InterItalic_ttf,
         BinaryResourcesFonts::InterItalic_ttfSize},
        {Fonts::getLCDFont(), "DSEG7", BinaryResourcesFonts::alarmclock_ttf,
         BinaryResourcesFonts::alarmclock_ttfSize},
    };
    for (const auto& c : cases)
    {
        ASSERT_NE(c.face, nullptr);
        EXPECT_TRUE(c.face->getName().startsWith(c.family)) << c.face->getName();
        EXPECT_GT(c.size, 10000);
        // Every font file starts with an sfnt version tag: OpenType CFF "OTTO" or TrueType 0x00010000.
        const juce::String tag(c.data, 4);
        // A TrueType file begins with a zero byte, which ends the string at once, so the text
        // comparison cannot match it and its first two bytes are compared instead.
        EXPECT_TRUE(tag == "OTTO" || (c.data[0] == 0 && c.data[1] == 1)) << c.family;
        // A face can carry the right name and still lack glyphs. Laying out a digit and turning it
        // into a path shows that the face yields a real outline.
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText(juce::Font(c.face).withHeight(20.0f), "8", 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath(outline);
        EXPECT_FALSE(outline.isEmpty());
    }
    EXPECT_EQ(Fonts::getDefaultFont(), Fonts::getDefaultFont()) << "one face shared by every caller";
    // A font built from a height alone gets its typeface from the default look and feel, so this
    // also depends on the theme being installed as that default.
    EXPECT_EQ(juce::Font(12.0f).getTypefacePtr()->getName(), Fonts::getDefaultFont()->getName());
}

TEST(KavaroLookAndFeel, ThemeColoursCornersAndThumbs)
{
    auto& laf = KavaroLookAndFeel::getInstance();
    EXPECT_EQ(laf.findColour(juce::ComboBox::buttonColourId), juce::Colour(186, 206, 214));
    EXPECT_EQ(laf.findColour(juce::PopupMenu::highlightedBackgroundColourId), juce::Colour(186, 206, 214));
    EXPECT_EQ(laf.findColour(juce::ComboBox::arrowColourId),
              juce::Colour(0, 0, 0).withAlpha(static_cast<juce::uint8>(128)));
    EXPECT_EQ(laf.getCurrentColourScheme().getUIColour(juce::LookAndFeel_V4::ColourScheme::widgetBackground),
              juce::Colour(62, 62, 62));
    EXPECT_EQ(laf.findColour(juce::Slider::textBoxOutlineColourId), juce::Colour(149, 149, 149));

    struct CornerCase
    {
        int width;
        int height;
        float radius;
    };
    // The expected radii match a fifth of the shorter side with the fraction dropped: 100 x 30
    // gives 6, 40 x 400 gives 8, and a side of 1 gives 0, a square corner.
    for (const auto& c : {CornerCase{20, 20, 4.0f}, CornerCase{100, 30, 6.0f}, CornerCase{40, 400, 8.0f},
                          CornerCase{300, 1, 0.0f}})
        EXPECT_FLOAT_EQ(KavaroLookAndFeelImpl::getCornerSizeFor(c.width, c.height), c.radius);

    juce::Slider slider(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setSize(100, 10);
    // Doubling the height from 10 to 20 raises the radius from 8 to 12, so it does not grow in
    // proportion.
    EXPECT_EQ(laf.getSliderThumbRadius(slider), 8);
    slider.setSize(100, 20);
    EXPECT_EQ(laf.getSliderThumbRadius(slider), 12);

    // JUCE numbers the title bar buttons as the bits 1, 2 and 4. The values 3 and 7 combine bits,
    // so they name no single button and yield null.
    for (int type : {3, 7})
        EXPECT_EQ(laf.createDocumentWindowButton(type), nullptr);
    // The caller owns the button that is returned, hence the unique_ptr.
    std::unique_ptr<juce::Button> close(laf.createDocumentWindowButton(juce::DocumentWindow::closeButton));
    close->setSize(20, 20);
    const auto image = PyravinTest::paintToImage(*close);
    EXPECT_EQ(image.getPixelAt(1, 1), juce::Colours::grey) << "outside any window";
}

TEST(KavaroLookAndFeel, TextButtonsPaintTheThemeBody)
{
    juce::TextButton button("Tap");
    button.setSize(100, 30);
    auto plain = PyravinTest::paintToImage(button);
    EXPECT_EQ(plain.getPixelAt(50, 4), juce::Colours::white);
    button.setToggleState(true, juce::dontSendNotification);
    auto toggled = PyravinTest::paintToImage(button);
    // The sample sits near the top right, clear of the centred text. Allowing a difference of 1 in
    // each channel keeps a rounding step in the blending from failing the test.
    const auto body = toggled.getPixelAt(90, 4);
    const juce::Colour tint(186, 206, 214);
    EXPECT_NEAR(body.getRed(), tint.getRed(), 1);
    EXPECT_NEAR(body.getGreen(), tint.getGreen(), 1);
    EXPECT_NEAR(body.getBlue(), tint.getBlue(), 1);
    EXPECT_EQ(toggled.getPixelAt(0, 0).getAlpha(), 0) << "rounded corner";
}

TEST(KavaroLookAndFeel, WidgetsPaintRoundedThemeSurfaces)
{
    auto& laf = KavaroLookAndFeel::getInstance();
    const juce::Colour secondary(149, 149, 149);

    juce::ComboBox combo;
    combo.setSize(120, 30);
    const auto box = PyravinTest::paintToImage(combo);
    EXPECT_EQ(box.getPixelAt(40, 6), juce::Colours::white) << "white body while the mouse is elsewhere";
    EXPECT_EQ(box.getPixelAt(0, 0).getAlpha(), 0) << "corner radius 6";
    // The white body has a red value of 255, so a value below 230 shows that the darker outline is
    // mixed into this pixel.
    EXPECT_LT(box.getPixelAt(60, 1).getRed(), 230) << "grey outline one pixel inside the edge";

    juce::Label label({}, "x");
    label.setColour(juce::Label::backgroundColourId, juce::Colours::red);
    label.setSize(100, 30);
    const auto labelImage = PyravinTest::paintToImage(label);
    EXPECT_EQ(labelImage.getPixelAt(90, 15), juce::Colours::red);
    // This point lies one pixel in from the corner, so clipping the outermost pixel alone would
    // not pass.
    EXPECT_EQ(labelImage.getPixelAt(1, 1).getAlpha(), 0);

    juce::Image tip(juce::Image::ARGB, 100, 30, true);
    {
        // The image starts fully transparent, and the inner scope ends the Graphics before any
        // pixel is read back.
        juce::Graphics g(tip);
        laf.drawTooltip(g, "Tip", 100, 30);
    }
    EXPECT_EQ(tip.getPixelAt(8, 15), secondary);
    EXPECT_EQ(tip.getPixelAt(0, 0).getAlpha(), 0) << "radius 4";
}
