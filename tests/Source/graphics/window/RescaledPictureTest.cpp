// A picture kept at the size it was painted at: a paint through it draws what drawing the source directly
// draws (to a level or two of 255), at every size, offset and pixel scale the component takes, and it is
// painted again only when the size or the picture changes.

#include "graphics/resources/RescaledPicture.h"

#include <gtest/gtest.h>

namespace
{
/** A source with soft alpha and detail at every pixel, as the panels' pictures have. */
juce::Image makeSource(juce::uint8 seed)
{
    juce::Image source(juce::Image::ARGB, 317, 173, true, juce::SoftwareImageType());
    juce::Random random(seed);
    for (int y = 0; y < source.getHeight(); ++y)
        for (int x = 0; x < source.getWidth(); ++x)
            source.setPixelAt(x, y, juce::Colour(static_cast<juce::uint8>(random.nextInt(256)),
                                                 static_cast<juce::uint8>(x), static_cast<juce::uint8>(y),
                                                 static_cast<juce::uint8>((x * 3 + y) % 256)));
    return source;
}

/** The largest difference of one channel between two pictures of the same size. */
int largestDifference(const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const juce::Colour p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            largest = std::max({largest, std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                                std::abs(p.getBlue() - q.getBlue())});
        }
    return largest;
}

/** What a paint of area draws over a backdrop, directly or through the kept picture. */
juce::Image paintOver(const juce::Image& source, juce::Rectangle<int> area, float scale,
                      RescaledPicture* picture)
{
    juce::Image target(juce::Image::ARGB, 1400, 800, true, juce::SoftwareImageType());
    juce::Graphics g(target);
    g.fillAll(juce::Colour(0xff305070));
    g.addTransform(juce::AffineTransform::scale(scale));
    const auto draw = [&source](juce::Graphics& into, juce::Rectangle<float> bounds)
    { into.drawImage(source, bounds, juce::RectanglePlacement::stretchToFit, false); };
    if (picture == nullptr)
    {
        // As a component's paint: the origin at its position.
        g.setOrigin(area.getPosition());
        draw(g, area.withZeroOrigin().toFloat());
    }
    else
    {
        g.setOrigin(area.getPosition());
        picture->draw(g, area.withZeroOrigin(), "source", false, draw);
    }
    return target;
}
} // namespace

TEST(RescaledPicture, DrawsWhatTheSourceDrawnDirectlyDrawsAtEverySizeOffsetAndScale)
{
    const juce::Image source = makeSource(7);
    struct Case
    {
        juce::Rectangle<int> area;
        float scale;
    };
    const Case cases[] = {{{0, 0, 640, 360}, 1.0f},  {{13, 7, 640, 360}, 1.0f}, {{5, 3, 211, 97}, 1.0f},
                          {{0, 0, 1280, 720}, 1.0f}, {{10, 20, 600, 330}, 2.0f}, {{0, 0, 640, 360}, 1.0f}};
    RescaledPicture picture;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.area.toString() + " at " + juce::String(c.scale));
        const juce::Image direct = paintOver(source, c.area, c.scale, nullptr);
        const juce::Image kept = paintOver(source, c.area, c.scale, &picture);
        // JUCE's software renderer blends a picture at full opacity with a factor of 255/256, and the kept
        // picture is blended twice (into it, then into the window): at most two levels apart.
        EXPECT_LE(largestDifference(direct, kept), 2);
        EXPECT_EQ(picture.getKept().getWidth(), juce::roundToInt(c.area.getWidth() * c.scale));
        EXPECT_EQ(picture.getKept().getHeight(), juce::roundToInt(c.area.getHeight() * c.scale));
    }
}

TEST(RescaledPicture, IsPaintedOnceForEachSizeAndAgainWhenTheKeyChanges)
{
    const juce::Image source = makeSource(3);
    RescaledPicture picture;
    int paints = 0;
    juce::Image target(juce::Image::ARGB, 400, 300, true, juce::SoftwareImageType());
    const auto drawWith = [&](const juce::String& key, juce::Rectangle<int> area)
    {
        juce::Graphics g(target);
        picture.draw(g, area, key, false,
                     [&](juce::Graphics& into, juce::Rectangle<float> bounds)
                     {
                         ++paints;
                         into.drawImage(source, bounds, juce::RectanglePlacement::stretchToFit, false);
                     });
    };
    drawWith("green", {0, 0, 400, 300});
    drawWith("green", {0, 0, 400, 300});
    drawWith("green", {20, 10, 400, 300});
    EXPECT_EQ(paints, 1);
    drawWith("purple", {0, 0, 400, 300});
    EXPECT_EQ(paints, 2);
    drawWith("purple", {0, 0, 300, 200});
    EXPECT_EQ(paints, 3);
    picture.clear();
    drawWith("purple", {0, 0, 300, 200});
    EXPECT_EQ(paints, 4);
}
