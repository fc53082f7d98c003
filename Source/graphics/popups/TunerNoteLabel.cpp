#include "graphics/popups/TunerNoteLabel.h"

#include "graphics/look_and_feel/KavaroLookAndFeelShapes.h"

#include <algorithm>

namespace
{
// The sharp's measures as parts of the letter's height: the sign is raised to the letter's top, as on a
// tuner's display, and its strokes are about as thick as the face's segments.
constexpr float signHeight = 0.6f;
constexpr float signWidth = 0.5f;
constexpr float signStroke = 0.085f;
constexpr float signGap = 0.12f;

/** A sharp of two upright and two level strokes in a box of the given size at the origin. */
juce::Path sharpSign(float width, float height, float stroke)
{
    juce::Path sign;
    for (const float x : {0.2f * width, 0.8f * width - stroke})
        sign.addRectangle(x, 0.0f, stroke, height);
    for (const float y : {0.3f * height, 0.7f * height - stroke})
        sign.addRectangle(0.0f, y, width, stroke);
    return sign;
}
} // namespace

void TunerNoteLabel::paint(juce::Graphics& g)
{
    const juce::String text = getText();
    if (text.length() == 2 && text.endsWithChar('#') && !isBeingEdited())
        paintSharpName(g, text.dropLastCharacters(1));
    else
        juce::Label::paint(g);
}

void TunerNoteLabel::paintSharpName(juce::Graphics& g, const juce::String& letter)
{
    // The field and its outline as the look-and-feel draws every label's.
    const float radius = KavaroLookAndFeelShapes::cornerOf(*this);
    const auto field = KavaroLookAndFeelShapes::insetByOne(*this);
    g.setColour(findColour(backgroundColourId));
    g.fillRoundedRectangle(field, radius);

    const juce::Font font = getFont();
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, letter, 0.0f, 0.0f);
    juce::Path shape;
    glyphs.createPath(shape);
    const auto ink = shape.getBounds();
    if (!ink.isEmpty())
    {
        const float h = ink.getHeight();
        juce::Path sign = sharpSign(signWidth * h, signHeight * h, std::max(1.0f, signStroke * h));
        sign.applyTransform(juce::AffineTransform::translation(ink.getRight() + signGap * h, ink.getY()));
        shape.addPath(sign);

        // The letter stands where a lone letter stands (its line centred in the text area); the pair is
        // centred across and shrinks as a whole where it would come closer than a pixel to the field's edge.
        const auto bounds = shape.getBounds();
        const juce::Point<float> anchor(bounds.getCentreX(), (font.getDescent() - font.getAscent()) / 2.0f);
        const auto centre = getBorderSize().subtractedFrom(getLocalBounds()).toFloat().getCentre();
        const auto room = field.reduced(1.0f);
        const float scale = std::min({1.0f, room.getWidth() / bounds.getWidth(),
                                      (centre.y - room.getY()) / (anchor.y - bounds.getY()),
                                      (room.getBottom() - centre.y) / (bounds.getBottom() - anchor.y)});
        g.setColour(findColour(textColourId).withMultipliedAlpha(isEnabled() ? 1.0f : 0.5f));
        g.fillPath(shape, juce::AffineTransform::translation(-anchor).scaled(scale).translated(centre));
    }

    g.setColour(findColour(outlineColourId));
    g.drawRoundedRectangle(field, radius, 1.0f);
}
