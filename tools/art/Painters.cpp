/*
 * Paints catalogue entries into ARGB images with JUCE drawing calls. paint allocates one image
 * that holds an entry's frames in a vertical strip, confines the drawing to each frame in turn and
 * picks a painter by the entry's kind; panels are then divided by the family of their look.
 * Painters take colours and knob style from that look and place things in reference-layout units
 * multiplied by a scale. The Graphics and the Image passed along refer to the same pixels, and
 * grain is written straight into the image, so the order of drawing decides what gets grain and
 * what covers it. captionFont and captionBox are public, so other code can measure a caption with
 * the numbers used to draw it, and paintApplicationIcon needs no entry at all.
 */
#include "Painters.h"

#include "graphics/look_and_feel/KavaroLookAndFeel.h"
#include "graphics/views/ViewSupport.h"

#include <cmath>

namespace KavaroArt
{

namespace
{
using juce::Colour;
using juce::Graphics;
using juce::Image;
using juce::Path;
using juce::Rectangle;

constexpr float pi = juce::MathConstants<float>::pi;

/** Integer hash noise in 0..1, the same on every machine. */
float noise(int x, int y, int seed)
{
    // Unsigned 32-bit arithmetic wraps by definition, and a negative coordinate converts modulo
    // 2^32, so the same inputs give the same value with any compiler. Signed multiplication here
    // could overflow, which C++ leaves undefined.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // Keeps the low 16 bits, so there are 65536 possible results and both ends, 0 and 1, can
    // occur. Callers subtract 0.5 to get a shade that goes both ways.
    return static_cast<float>(h & 0xffffu) / 65535.0f;
}

juce::Font boldFont(float height)
{
    // The typeface comes from the program's look and feel, so text in the pictures matches text
    // drawn with the same font at run time. Heights are in image pixels, so callers multiply by
    // their scale first.
    return juce::Font(KavaroLookAndFeelImpl::Fonts::getDefaultFontBold()).withHeight(height);
}

juce::Font mediumFont(float height)
{
    return juce::Font(KavaroLookAndFeelImpl::Fonts::getDefaultFont()).withHeight(height);
}

juce::Font italicFont(float height)
{
    return juce::Font(KavaroLookAndFeelImpl::Fonts::getDefaultFontItalic()).withHeight(height);
}

// A look's colour numbers turned into juce::Colour values, so that painters work with brighter,
// darker and withAlpha directly.
struct Palette
{
    Colour body;      // tolex or enclosure
    Colour plate;     // control panel
    Colour ink;       // captions on the plate
    Colour knob;      // knob cap
    Colour pointer;   // knob pointer
    bool brushed;     // brushed-metal plate
    bool chickenHead; // pointer knob
};

Palette paletteOf(const Look& look)
{
    // The initialisers follow the order of Palette's fields; a field moved there has to move here
    // too. A pointer value of 0 means "use the theme's primary colour", so fully transparent black
    // cannot be asked for as a pointer colour.
    return {Colour(look.body),
            Colour(look.plate),
            Colour(look.ink),
            Colour(look.knob),
            look.pointer != 0 ? Colour(look.pointer) : KavaroLookAndFeelImpl::getThemePrimaryColour(),
            look.brushed,
            look.chickenHead};
}

/** The slots of a panel's faders, and the lines of their scale, on its reference layout drawn `scale` times
    larger. */
void drawFaderSlots(Graphics& g, const FaderSlots& slots, float scale, Colour ink)
{
    for (int i = 0; i < slots.count; ++i)
    {
        // x is the slot's centre line: the slot is 6 units wide, from x - 3 to x + 3, and its
        // corner radius of 3 rounds the ends fully. With firstX 100, pitch 50 and scale 2, the
        // third slot (i = 2) has its centre at 400 and covers 394 to 406.
        const float x = (slots.firstX + slots.pitch * static_cast<float>(i)) * scale;
        g.setColour(Colour(slots.colour));
        g.fillRoundedRectangle(x - 3 * scale, slots.top * scale, 6 * scale, slots.length * scale, 3 * scale);
    }
    // The scale lines are optional and independent of the slots. Each line i takes its height from
    // scaleY[i], so scaleLines must not exceed the number of entries in scaleY.
    if (slots.scaleLines == 0)
        return;
    g.setColour(ink.withAlpha(0.5f));
    for (int i = 0; i < slots.scaleLines; ++i)
        g.drawLine(slots.scaleLeft * scale, slots.scaleY[i] * scale, slots.scaleRight * scale,
                   slots.scaleY[i] * scale, 1.0f * scale);
}

/** Adds grain to a region: brushed metal gets horizontal streaks, tolex a pebbled grain. */
void addTexture(Image& image, Rectangle<int> area, float strength, bool brushed, int seed)
{
    // Clipping to the image keeps the pixel access below in range. The area is in image pixels:
    // the Graphics' origin, transform and clip have no effect here. An entry whose painter adds
    // grain therefore needs a single frame, since grain meant for a later frame would land on the
    // first one.
    area = area.getIntersection(image.getBounds());
    Image::BitmapData data(image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                           Image::BitmapData::readWrite);
    for (int y = 0; y < area.getHeight(); ++y)
    {
        // One shade for a whole row makes the long streaks of brushed metal. It is computed
        // outside the inner loop because it depends only on y; tolex has no such row shade.
        const float rowShade = brushed ? (noise(0, y + area.getY(), seed) - 0.5f) * 0.6f : 0.0f;
        for (int x = 0; x < area.getWidth(); ++x)
        {
            // The noise is looked up by position in the whole image, not in the area, so the grain
            // of a region does not depend on where its rectangle begins. Dividing by 7 gives
            // brushed metal dashes seven pixels long, and dividing both coordinates by 2 gives
            // tolex pebbles of two by two pixels.
            const int gx = x + area.getX();
            const int gy = y + area.getY();
            float n;
            if (brushed)
                n = rowShade + (noise(gx / 7, gy, seed + 1) - 0.5f) * 0.5f +
                    (noise(gx, gy, seed + 2) - 0.5f) * 0.3f;
            else
                n = (noise(gx / 2, gy / 2, seed) - 0.5f) * 0.7f + (noise(gx, gy, seed + 3) - 0.5f) * 0.3f;
            const auto c = data.getPixelColour(x, y);
            // Brushed noise adds up to at most 0.3 + 0.25 + 0.15 = 0.7 either way, tolex to 0.35 +
            // 0.15 = 0.5. At strength 0.09 a brushed plate thus changes by no more than 0.063 in
            // brightness.
            const float delta = n * strength;
            // Only the brightness changes; hue, saturation and alpha stay, so transparent pixels
            // remain transparent. The clamp is needed because near-white and near-black pixels
            // would otherwise leave the range 0 to 1.
            data.setPixelColour(x, y, c.withBrightness(juce::jlimit(0.0f, 1.0f, c.getBrightness() + delta)));
        }
    }
}

void drawScrew(Graphics& g, juce::Point<float> c, float r)
{
    g.setGradientFill(juce::ColourGradient(Colour(0xffeeeeee), c.x - r, c.y - r, Colour(0xff6d6d6d), c.x + r,
                                           c.y + r, false));
    g.fillEllipse(c.x - r, c.y - r, 2 * r, 2 * r);
    g.setColour(Colour(0xff3a3a3a));
    // The slot is tilted slightly, falling to the right, at the same angle for each screw. All
    // sizes follow from r, so a screw can be drawn at any scale.
    g.drawLine(c.x - r * 0.7f, c.y - r * 0.2f, c.x + r * 0.7f, c.y + r * 0.2f, r * 0.25f);
}

/** Printed knob scales: eleven ticks over the knob's travel, longer at both ends and in the middle. */
void drawRings(Graphics& g, const Entry& entry, float scale, Colour ink)
{
    g.setColour(ink.withAlpha(0.75f));
    for (const auto& ring : entry.rings)
        for (int i = 0; i < 11; ++i)
        {
            // Angles count clockwise from straight up, which is why x uses the sine and y the
            // negated cosine. The ticks run from -135 to +135 degrees in steps of 27: i = 5 points
            // straight up and i = 10 to the lower right. drawKnob and paint use the same travel,
            // so a change here must be made there as well.
            const float a = -0.75f * pi + 1.5f * pi * static_cast<float>(i) / 10.0f;
            const bool major = i == 0 || i == 5 || i == 10;
            // Ticks begin 2 units outside the ring's radius and end 6 units outside it, or 9 for
            // the long ones. With radius 30 and scale 2, a long tick runs from 64 to 78 pixels
            // from the centre.
            const float r1 = (ring.radius + 2.0f) * scale;
            const float r2 = (ring.radius + (major ? 9.0f : 6.0f)) * scale;
            const float cx = ring.x * scale;
            const float cy = ring.y * scale;
            g.drawLine(cx + r1 * std::sin(a), cy - r1 * std::cos(a), cx + r2 * std::sin(a),
                       cy - r2 * std::cos(a), (major ? 2.0f : 1.2f) * scale);
        }
}

void drawCaptions(Graphics& g, const Entry& entry, float scale, Colour ink)
{
    // Every caller that wants printed knob scales gets them through this call, in the same ink but
    // slightly fainter than the words.
    drawRings(g, entry, scale, ink);
    g.setColour(ink);
    for (const auto& caption : entry.captions)
    {
        const auto font = captionFont(caption.size * scale);
        const float natural = font.getStringWidthFloat(caption.text);
        const auto box = captionBox(caption, scale);
        // Condensed to its room, the text keeps its height.
        juce::Graphics::ScopedSaveState state(g);
        // The factor is the box's width over the text's natural width, taken about the box's
        // centre so that the text stays where captionBox put it. A text 120 wide with room for 80
        // is squeezed to two thirds. The saved state above undoes the transform before the next
        // caption, otherwise the factors would multiply.
        g.addTransform(
            juce::AffineTransform::scale(box.getWidth() / natural, 1.0f, box.getCentreX(), box.getCentreY()));
        g.setFont(font);
        // The rectangle is given in coordinates before condensing, so it must have the natural
        // width; the extra 2 units keep rounding from cutting off the last letter.
        g.drawText(caption.text, box.withSizeKeepingCentre(natural + 2.0f * scale, box.getHeight()),
                   juce::Justification::centred, false);
    }
}

//======================================================================================================================
// Knobs

/** One knob frame: angle in radians from straight up, clockwise. */
void drawKnob(Graphics& g, float size, float angle, const Look& look)
{
    const auto p = paletteOf(look);
    const float c = size / 2.0f;
    const bool application = look.family == Family::Application;
    const bool pedal = look.family == Family::Pedal;
    // Every length below is a fraction of the frame's side, so one routine serves strips, the
    // small knobs on selectors and the knob inside a multi-position switch.
    const float r = size * (application ? 0.36f : 0.34f);

    // Scale ticks around the knob, fixed in every frame.
    const bool effect = look.family == Family::Effect;
    // With zero ticks the loop below is not entered, so its division by ticks - 1 is only ever
    // done with 10. Application knobs show their value with an arc instead, and effect panels
    // print scales through drawRings.
    const int ticks = application || effect ? 0 : 11; // effect panels print their scales themselves
    g.setColour(pedal ? p.ink.withAlpha(0.85f) : Colour(0xffe8e2d0).withAlpha(look.knobTicks));
    for (int i = 0; i < ticks; ++i)
    {
        const float a = -0.75f * pi + 1.5f * pi * static_cast<float>(i) / static_cast<float>(ticks - 1);
        // Ticks lie between 0.41 and 0.47 of the side, outside the cap's 0.34 and inside the
        // frame's 0.5. In a frame of 100 pixels they end 47 from the centre, which leaves 3 pixels
        // to the edge.
        const float r1 = size * 0.41f;
        const float r2 = size * 0.47f;
        g.drawLine(c + r1 * std::sin(a), c - r1 * std::cos(a), c + r2 * std::sin(a), c - r2 * std::cos(a),
                   size * 0.018f);
    }

    if (application)
    {
        // A value arc in the theme colour around a dark cap.
        Path track;
        track.addCentredArc(c, c, size * 0.44f, size * 0.44f, 0.0f, -0.75f * pi, 0.75f * pi, true);
        g.setColour(Colour(0x40ffffff));
        g.strokePath(track, juce::PathStrokeType(size * 0.04f, juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));
        Path value;
        // The value arc starts where the track starts and ends at the knob's angle. At the lowest
        // position both angles are equal and the arc has no length; at the highest it covers the
        // whole track.
        value.addCentredArc(c, c, size * 0.44f, size * 0.44f, 0.0f, -0.75f * pi, angle, true);
        g.setColour(KavaroLookAndFeelImpl::getThemePrimaryColour());
        g.strokePath(value, juce::PathStrokeType(size * 0.04f, juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));
    }

    // Drop shadow, then the skirt and the cap.
    g.setColour(Colour(0x60000000));
    // The shadow is offset down and to the right and takes no account of the angle, so it stays
    // still while the frames turn.
    g.fillEllipse(c - r + size * 0.03f, c - r + size * 0.05f, 2 * r, 2 * r);
    const Colour cap = p.knob;
    g.setGradientFill(
        juce::ColourGradient(cap.brighter(0.5f), c - r, c - r, cap.darker(0.6f), c + r, c + r, false));
    g.fillEllipse(c - r, c - r, 2 * r, 2 * r);
    g.setColour(Colour(0x50000000));
    g.drawEllipse(c - r, c - r, 2 * r, 2 * r, size * 0.01f);

    // Knurled edge on dark pedal and effect knobs.
    if (!p.chickenHead && cap.getBrightness() < 0.8f)
    {
        g.setColour(Colour(0x30ffffff));
        for (int i = 0; i < 48; ++i)
        {
            // Forty-eight grooves stand 7.5 degrees apart. Adding the angle makes the edge turn
            // with the pointer; without it the rim would stand still from frame to frame.
            const float a = 2.0f * pi * static_cast<float>(i) / 48.0f + angle;
            g.drawLine(c + r * 0.86f * std::sin(a), c - r * 0.86f * std::cos(a), c + r * std::sin(a),
                       c - r * std::cos(a), size * 0.008f);
        }
    }
    // The face covers the inner 78 percent of the cap and leaves the rest visible as a skirt. The
    // grooves begin at 0.86 of the radius, so the face does not hide them. Its gradient runs the
    // other way round from nothing that turns: it is vertical in each frame.
    const float top = r * 0.78f;
    g.setGradientFill(
        juce::ColourGradient(cap.brighter(0.25f), c, c - top, cap.darker(0.25f), c, c + top, false));
    g.fillEllipse(c - top, c - top, 2 * top, 2 * top);

    // Pointers are built pointing straight up and then turned about the knob's centre by this
    // transform.
    const auto rotation = juce::AffineTransform::rotation(angle, c, c);
    if (p.chickenHead)
    {
        // A chicken-head pointer: a tapered bar across the cap with a cream inlay line.
        Path head;
        head.startNewSubPath(c - r * 0.22f, c + r * 0.95f);
        head.quadraticTo(c, c + r * 1.1f, c + r * 0.22f, c + r * 0.95f);
        head.lineTo(c + r * 0.14f, c - r * 1.25f);
        head.quadraticTo(c, c - r * 1.38f, c - r * 0.14f, c - r * 1.25f);
        head.closeSubPath();
        // The rotation is applied to the path itself before the shadow is drawn. The shadow's
        // offset then comes after the turn and falls to the lower right at any angle, and the
        // gradient keeps its direction as well.
        head.applyTransform(rotation);
        g.setColour(Colour(0x70000000));
        g.fillPath(head, juce::AffineTransform::translation(size * 0.02f, size * 0.04f));
        g.setGradientFill(
            juce::ColourGradient(Colour(0xff3a3a3a), c - r, c - r, Colour(0xff050505), c + r, c + r, false));
        g.fillPath(head);
        g.setColour(p.pointer);
        Path inlay;
        inlay.addLineSegment(juce::Line<float>(c, c - r * 0.2f, c, c - r * 1.15f), size * 0.03f);
        g.fillPath(inlay, rotation);
    }
    else
    {
        Path line;
        // The straight pointer is a rounded bar from 0.95 to 0.4 of the radius above the centre.
        // It runs past the face's edge at 0.78, so it marks both the skirt and the face.
        line.addRoundedRectangle(c - size * 0.018f, c - r * 0.95f, size * 0.036f, r * 0.55f, size * 0.018f);
        g.setColour(p.pointer);
        g.fillPath(line, rotation);
    }
    // Specular highlight, fixed: the light does not turn with the knob.
    g.setGradientFill(
        juce::ColourGradient(Colour(0x55ffffff), c - r * 0.4f, c - r * 0.6f, Colour(0x00ffffff), c, c, true));
    g.fillEllipse(c - top, c - top, 2 * top, 2 * top);
}

/** The microphone of the cabinet view's positioner seen from above, one frame per angle: an amber arc
    shows the angle, the body turns with it, and the round mesh head over the speaker is nothing like a knob
    cap. */
void drawMicrophone(Graphics& g, float size, float angle)
{
    const float c = size / 2.0f;
    const Colour amber(0xffe0b44a);
    Path track;
    // The positioner travels half a turn, from -90 to +90 degrees, not the 270 degrees of a knob.
    // paint computes its angles over the same half turn, so the two must change together.
    track.addCentredArc(c, c, size * 0.45f, size * 0.45f, 0.0f, -0.5f * pi, 0.5f * pi, true);
    g.setColour(Colour(0x50000000));
    g.strokePath(track, juce::PathStrokeType(size * 0.07f, juce::PathStrokeType::curved,
                                             juce::PathStrokeType::rounded));
    g.setColour(Colour(0x40ffffff));
    g.strokePath(track, juce::PathStrokeType(size * 0.035f, juce::PathStrokeType::curved,
                                             juce::PathStrokeType::rounded));
    Path value;
    value.addCentredArc(c, c, size * 0.45f, size * 0.45f, 0.0f, -0.5f * pi, angle, true);
    g.setColour(amber);
    g.strokePath(value, juce::PathStrokeType(size * 0.035f, juce::PathStrokeType::curved,
                                             juce::PathStrokeType::rounded));

    // The body and its cable run away from where the head points.
    const auto rotation = juce::AffineTransform::rotation(angle, c, c);
    Path body;
    // The body starts at the centre and points down at angle 0. Its upper part is hidden by the
    // head, which is painted afterwards with a radius of 0.2 of the side.
    body.addRoundedRectangle(c - size * 0.08f, c, size * 0.16f, size * 0.36f, size * 0.05f);
    g.setColour(Colour(0x70000000));
    // Rotating first and translating second keeps the shadow at the lower right whatever the
    // angle. In the other order the offset would turn with the body.
    g.fillPath(body, rotation.translated(size * 0.02f, size * 0.03f));
    g.setGradientFill(juce::ColourGradient(Colour(0xff5a5d62), c - size * 0.08f, c, Colour(0xff1d1f22),
                                           c + size * 0.08f, c, false));
    g.fillPath(body, rotation);

    const float r = size * 0.2f;
    g.setColour(Colour(0x70000000));
    g.fillEllipse(c - r + size * 0.02f, c - r + size * 0.03f, 2 * r, 2 * r);
    g.setGradientFill(
        juce::ColourGradient(Colour(0xffe6e8ea), c - r, c - r, Colour(0xff6f7479), c + r, c + r, false));
    g.fillEllipse(c - r, c - r, 2 * r, 2 * r);
    {
        // The clip to the round head lets the mesh lines be drawn corner to corner without working
        // out where each one meets the circle. Its scope ends before the rim and the notch are
        // drawn, because the notch reaches beyond the head.
        juce::Graphics::ScopedSaveState state(g);
        Path head;
        head.addEllipse(c - r, c - r, 2 * r, 2 * r);
        g.reduceClipRegion(head);
        g.setColour(Colour(0x55000000));
        for (float d = -r; d <= r; d += size * 0.035f)
        {
            g.drawLine(c + d - r, c - r, c + d + r, c + r, size * 0.008f);
            g.drawLine(c + d + r, c - r, c + d - r, c + r, size * 0.008f);
        }
    }
    g.setColour(Colour(0xff2a2c2f));
    g.drawEllipse(c - r, c - r, 2 * r, 2 * r, size * 0.02f);
    // The aim: a notch on the head's rim, towards the arc.
    Path aim;
    // The notch is drawn after the rim and overlaps it by a hundredth of the side. Its tip lies at
    // 0.3 of the side from the centre and turns with the body, while the mesh stays still.
    aim.addTriangle(c, c - r - size * 0.1f, c - size * 0.05f, c - r + size * 0.01f, c + size * 0.05f,
                    c - r + size * 0.01f);
    g.setColour(amber);
    g.fillPath(aim, rotation);
}

//======================================================================================================================
// Switches, lamps and buttons

void drawLever(Graphics& g, float w, float h, bool on)
{
    const float c = w / 2.0f;
    const float m = h / 2.0f;
    // Widths and radii come from w and only the tip's height from h, so a taller frame lengthens
    // the lever without making it thicker.
    const float nut = w * 0.26f;
    Path hex;
    hex.addPolygon({c, m}, 6, nut, 0.0f);
    g.setGradientFill(juce::ColourGradient(Colour(0xffe6e6e6), c - nut, m - nut, Colour(0xff6e6e6e), c + nut,
                                           m + nut, false));
    g.fillPath(hex);
    g.setColour(Colour(0xff3c3c3c));
    g.strokePath(hex, juce::PathStrokeType(w * 0.015f));
    // On is up and off is down. With h = 100 the tip is at y 12 or 88, and the lever grows from
    // the nut's middle in either case, widening towards the tip.
    const float tipY = on ? h * 0.12f : h * 0.88f;
    Path bat;
    bat.startNewSubPath(c - w * 0.06f, m);
    bat.lineTo(c - w * 0.09f, tipY);
    bat.lineTo(c + w * 0.09f, tipY);
    bat.lineTo(c + w * 0.06f, m);
    bat.closeSubPath();
    g.setColour(Colour(0x50000000));
    g.fillPath(bat, juce::AffineTransform::translation(w * 0.03f, w * 0.03f));
    g.setGradientFill(juce::ColourGradient(Colour(0xfff5f5f5), c - w * 0.09f, 0, Colour(0xff7a7a7a),
                                           c + w * 0.09f, 0, false));
    g.fillPath(bat);
    g.setColour(Colour(0xffd9d9d9));
    g.fillEllipse(c - w * 0.11f, tipY - w * 0.11f, w * 0.22f, w * 0.22f);
    g.setColour(Colour(0xff8a8a8a));
    g.drawEllipse(c - w * 0.11f, tipY - w * 0.11f, w * 0.22f, w * 0.22f, w * 0.012f);
}

// A lamp's colour by name. The comparison is exact and case-sensitive, and a name other than these
// three, the empty one included, gives red.
Colour lampColour(const std::string& name)
{
    if (name == "green")
        return Colour(0xff39e06a);
    if (name == "amber")
        return Colour(0xffffb21e);
    if (name == "blue")
        return Colour(0xff3fa7ff);
    return Colour(0xffff2a20);
}

void drawLed(Graphics& g, float size, bool lit, const std::string& colourName)
{
    const auto colour = lampColour(colourName);
    const float c = size / 2.0f;
    if (lit)
    {
        // The halo fades from the centre to nothing at the frame's edge, so it ends without a
        // visible border. It comes first because the ring and the dome must cover its middle: in a
        // frame of 100 pixels the ring reaches 37.5 from the centre and only the halo beyond that
        // shows.
        g.setGradientFill(
            juce::ColourGradient(colour.withAlpha(0.7f), c, c, colour.withAlpha(0.0f), c, 0.0f, true));
        g.fillEllipse(0.0f, 0.0f, size, size);
    }
    const float r = size * 0.3f;
    g.setColour(Colour(0xff9a9a9a));
    g.fillEllipse(c - r * 1.25f, c - r * 1.25f, 2.5f * r, 2.5f * r);
    g.setColour(Colour(0xff2c2c2c));
    g.fillEllipse(c - r * 1.08f, c - r * 1.08f, 2.16f * r, 2.16f * r);
    // An unlit lamp keeps its hue in a much darker shade, so its colour can still be told when it
    // is off.
    const auto dome = lit ? colour : colour.darker(2.2f);
    g.setGradientFill(juce::ColourGradient(dome.brighter(lit ? 0.8f : 0.3f), c - r * 0.4f, c - r * 0.5f, dome,
                                           c + r, c + r, true));
    g.fillEllipse(c - r, c - r, 2 * r, 2 * r);
    g.setColour(Colour(0x90ffffff));
    g.fillEllipse(c - r * 0.55f, c - r * 0.65f, r * 0.5f, r * 0.35f);
}

void drawFootswitch(Graphics& g, float size, bool pressed)
{
    const float c = size / 2.0f;
    const float base = size * 0.42f;
    g.setColour(Colour(0x70000000));
    g.fillEllipse(c - base + size * 0.02f, c - base + size * 0.04f, 2 * base, 2 * base);
    Path hex;
    // The start angle of a twelfth of a turn sets this nut differently from the lever's, which
    // starts at 0.
    hex.addPolygon({c, c}, 6, base, pi / 6.0f);
    g.setGradientFill(juce::ColourGradient(Colour(0xffdedede), c - base, c - base, Colour(0xff5d5d5d),
                                           c + base, c + base, false));
    g.fillPath(hex);
    // A pressed cap is a little smaller and shifted down by dy, which reads as pushed in. Each
    // part of the cap below has to add dy; one that left it out would stay behind in the pressed
    // frame.
    const float cap = size * (pressed ? 0.28f : 0.31f);
    const float dy = pressed ? size * 0.02f : 0.0f;
    g.setGradientFill(juce::ColourGradient(Colour(0xffffffff), c - cap, c - cap + dy, Colour(0xff7c7c7c),
                                           c + cap, c + cap + dy, false));
    g.fillEllipse(c - cap, c - cap + dy, 2 * cap, 2 * cap);
    g.setColour(Colour(pressed ? 0xff505050 : 0xff8c8c8c));
    g.drawEllipse(c - cap, c - cap + dy, 2 * cap, 2 * cap, size * 0.015f);
    g.setGradientFill(juce::ColourGradient(Colour(0xffe8e8e8), c, c - cap * 0.6f + dy, Colour(0xff9c9c9c), c,
                                           c + cap * 0.6f + dy, false));
    g.fillEllipse(c - cap * 0.62f, c - cap * 0.62f + dy, 1.24f * cap, 1.24f * cap);
}

void drawPushButton(Graphics& g, float size, bool pressed)
{
    const auto area = Rectangle<float>(size * 0.16f, size * 0.16f, size * 0.68f, size * 0.68f);
    g.setColour(Colour(0x70000000));
    g.fillRoundedRectangle(area.translated(size * 0.02f, size * 0.04f), size * 0.08f);
    g.setColour(Colour(0xff2a2a2a));
    g.fillRoundedRectangle(area, size * 0.08f);
    // The pressed face is smaller, 0.52 of the side instead of 0.56, and darker, while the housing
    // around it stays the same. The button thus sinks without moving sideways between the two
    // frames.
    const auto face = area.reduced(size * (pressed ? 0.08f : 0.06f));
    g.setGradientFill(juce::ColourGradient(Colour(pressed ? 0xff5a1d14 : 0xffd24a30), face.getX(),
                                           face.getY(), Colour(pressed ? 0xff3a0e08 : 0xff8c2414),
                                           face.getRight(), face.getBottom(), false));
    g.fillRoundedRectangle(face, size * 0.05f);
    g.setColour(Colour(0x40ffffff));
    g.drawRoundedRectangle(face, size * 0.05f, size * 0.015f);
}

void drawMultiState(Graphics& g, float size, int position, int positions)
{
    // Positions spread evenly over a quarter turn, from -45 to +45 degrees: three positions give
    // -45, 0 and 45. A single position points straight up, and testing for it also avoids dividing
    // by zero.
    const float span = 0.5f * pi;
    const float angle =
        positions > 1 ? -span / 2.0f + span * static_cast<float>(position) / static_cast<float>(positions - 1)
                      : 0.0f;
    const float c = size / 2.0f;
    g.setColour(Colour(0xffe8e2d0));
    for (int i = 0; i < positions; ++i)
    {
        const float a = positions > 1
                            ? -span / 2.0f + span * static_cast<float>(i) / static_cast<float>(positions - 1)
                            : 0.0f;
        // The dots use the same angle formula as the pointer, so the pointer of frame i aims at
        // dot i. They lie at 0.44 of the side, outside the knob, which fills only the middle 80
        // percent.
        g.fillEllipse(c + size * 0.44f * std::sin(a) - size * 0.03f,
                      c - size * 0.44f * std::cos(a) - size * 0.03f, size * 0.06f, size * 0.06f);
    }
    juce::Graphics::ScopedSaveState state(g);
    // The knob draws itself from its own top left corner, so the origin moves in by a tenth of the
    // side to centre it. The cast truncates: a side of 64 gives an offset of 6. The saved state
    // undoes the move when the function returns.
    g.setOrigin(juce::Point<int>(static_cast<int>(size * 0.1f), static_cast<int>(size * 0.1f)));
    // A multi-position switch takes its knob from one fixed model's look, not from its entry. That
    // model must keep a look in the catalogue, since the pointer is dereferenced here.
    drawKnob(g, size * 0.8f, angle, *lookOf(Kavaro::Model::MarshallJCM800HotModV2).look);
}

//======================================================================================================================
// Icons

Path iconPath(const std::string& glyph, float s)
{
    Path p;
    const float m = s * 0.2f;
    const float t = s * 0.09f;
    if (glyph == "close")
    {
        p.addLineSegment({m, m, s - m, s - m}, t);
        p.addLineSegment({s - m, m, m, s - m}, t);
    }
    else if (glyph == "prev" || glyph == "next")
    {
        Path chevron;
        chevron.startNewSubPath(s * 0.62f, m);
        chevron.lineTo(s * 0.32f, s * 0.5f);
        chevron.lineTo(s * 0.62f, s - m);
        juce::PathStrokeType(t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath(p, chevron);
        // "next" is the same chevron mirrored about the vertical middle: its point moves from 0.32
        // to 0.68 of the side. Drawing only one shape keeps the pair symmetrical.
        if (glyph == "next")
            p.applyTransform(juce::AffineTransform::scale(-1.0f, 1.0f, s * 0.5f, s * 0.5f));
    }
    else if (glyph == "swap")
    {
        Path arrows;
        // Each arrow is a single stroke with a half head: the upper one points right with its barb
        // above, the lower one is the same shape turned by half a turn about the centre.
        arrows.startNewSubPath(m, s * 0.36f);
        arrows.lineTo(s - m, s * 0.36f);
        arrows.lineTo(s * 0.62f, s * 0.2f);
        arrows.startNewSubPath(s - m, s * 0.64f);
        arrows.lineTo(m, s * 0.64f);
        arrows.lineTo(s * 0.38f, s * 0.8f);
        juce::PathStrokeType(t * 0.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath(p, arrows);
    }
    else if (glyph == "gear")
    {
        const float c = s * 0.5f;
        p.addStar({c, c}, 8, s * 0.27f, s * 0.36f, 0.0f);
        p.addEllipse(c - s * 0.11f, c - s * 0.11f, s * 0.22f, s * 0.22f);
        // With even-odd filling the circle inside the star becomes a hole. Under the non-zero rule
        // it could be filled along with the star.
        p.setUsingNonZeroWinding(false);
    }
    else if (glyph == "resize")
    {
        Path corners;
        corners.startNewSubPath(m, s * 0.42f);
        corners.lineTo(m, m);
        corners.lineTo(s * 0.42f, m);
        corners.startNewSubPath(s - m, s * 0.58f);
        corners.lineTo(s - m, s - m);
        corners.lineTo(s * 0.58f, s - m);
        // The diagonal joins the two corner brackets, so that together they read as a
        // double-headed arrow.
        corners.startNewSubPath(m, m);
        corners.lineTo(s - m, s - m);
        juce::PathStrokeType(t * 0.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded)
            .createStrokedPath(p, corners);
    }
    else if (glyph == "refresh")
    {
        Path arc;
        // The arc runs clockwise from 54 to 333 degrees and leaves 81 degrees open at the top. The
        // triangle added below fills part of that opening as the arrow's head.
        arc.addCentredArc(s * 0.5f, s * 0.5f, s * 0.3f, s * 0.3f, 0.0f, 0.3f * pi, 1.85f * pi, true);
        juce::PathStrokeType(t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath(p, arc);
        p.addTriangle(s * 0.5f, s * 0.06f, s * 0.66f, s * 0.2f, s * 0.48f, s * 0.32f);
    }
    else if (glyph == "power")
    {
        Path ring;
        // The ring leaves 72 degrees open at the top, from 324 round to 36, and the upright bar
        // passes through that opening.
        ring.addCentredArc(s * 0.5f, s * 0.54f, s * 0.28f, s * 0.28f, 0.0f, 0.2f * pi, 1.8f * pi, true);
        ring.startNewSubPath(s * 0.5f, s * 0.14f);
        ring.lineTo(s * 0.5f, s * 0.5f);
        juce::PathStrokeType(t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath(p, ring);
    }
    else if (glyph == "phase")
    {
        Path ring;
        ring.addEllipse(s * 0.24f, s * 0.24f, s * 0.52f, s * 0.52f);
        ring.startNewSubPath(s * 0.76f, s * 0.14f);
        ring.lineTo(s * 0.24f, s * 0.86f);
        juce::PathStrokeType(t * 0.8f).createStrokedPath(p, ring);
    }
    else if (glyph == "link")
    {
        Path chain;
        chain.addRoundedRectangle(s * 0.1f, s * 0.36f, s * 0.46f, s * 0.28f, s * 0.14f);
        chain.addRoundedRectangle(s * 0.44f, s * 0.36f, s * 0.46f, s * 0.28f, s * 0.14f);
        juce::PathStrokeType(t * 0.7f).createStrokedPath(p, chain);
    }
    else if (glyph == "lock")
    {
        p.addRoundedRectangle(s * 0.24f, s * 0.46f, s * 0.52f, s * 0.38f, s * 0.05f);
        Path shackle;
        shackle.addCentredArc(s * 0.5f, s * 0.46f, s * 0.17f, s * 0.2f, 0.0f, -0.5f * pi, 0.5f * pi, true);
        // JUCE allows the source and the target of a stroke to be the same path, so the arc is
        // replaced by its own outline here and then added to the body.
        juce::PathStrokeType(t * 0.8f).createStrokedPath(shackle, shackle);
        p.addPath(shackle);
    }
    else if (glyph == "mute")
    {
        p.addRectangle(s * 0.14f, s * 0.38f, s * 0.16f, s * 0.24f);
        p.addTriangle(s * 0.3f, s * 0.38f, s * 0.52f, s * 0.18f, s * 0.52f, s * 0.62f);
        p.addTriangle(s * 0.3f, s * 0.62f, s * 0.52f, s * 0.82f, s * 0.52f, s * 0.38f);
        p.addLineSegment({s * 0.62f, s * 0.36f, s * 0.86f, s * 0.64f}, t * 0.7f);
        p.addLineSegment({s * 0.86f, s * 0.36f, s * 0.62f, s * 0.64f}, t * 0.7f);
    }
    return p;
}

void drawIcon(Graphics& g, float s, const std::string& glyph, Colour colour)
{
    // Warning and info need two colours, so they are painted here and return early. Both ignore
    // the colour passed in, so that they look the same wherever they appear.
    if (glyph == "warning")
    {
        Path triangle;
        triangle.addTriangle(s * 0.5f, s * 0.1f, s * 0.92f, s * 0.86f, s * 0.08f, s * 0.86f);
        g.setColour(Colour(0xfff2b01e));
        g.fillPath(triangle);
        g.setColour(Colour(0xff1c1c1c));
        g.fillRoundedRectangle(s * 0.46f, s * 0.34f, s * 0.08f, s * 0.3f, s * 0.03f);
        g.fillEllipse(s * 0.455f, s * 0.7f, s * 0.09f, s * 0.09f);
        return;
    }
    if (glyph == "info")
    {
        g.setColour(KavaroLookAndFeelImpl::getThemePrimaryColour());
        g.fillEllipse(s * 0.1f, s * 0.1f, s * 0.8f, s * 0.8f);
        g.setColour(Colour(0xffffffff));
        g.fillRoundedRectangle(s * 0.455f, s * 0.44f, s * 0.09f, s * 0.3f, s * 0.03f);
        g.fillEllipse(s * 0.45f, s * 0.26f, s * 0.1f, s * 0.1f);
        return;
    }
    // The refresh glyph keeps its own yellow as well; the remaining glyphs take the caller's
    // colour.
    g.setColour(glyph == "refresh" ? Colour(0xfff2c21e) : colour);
    g.fillPath(iconPath(glyph, s));
}

//======================================================================================================================
// Pictures

void drawGrille(Graphics& g, Image& image, Rectangle<float> area, Colour weave, int seed)
{
    juce::Graphics::ScopedSaveState state(g);
    // The strands lean by a quarter of the area's height and run out past its right side, so the
    // clip is what ends them at the edge. The state saved above removes the clip on return.
    g.reduceClipRegion(area.toNearestInt());
    g.setColour(weave);
    g.fillRect(area);
    g.setColour(weave.brighter(0.25f));
    // Strands stand 1/160 of the width apart but at least 3 pixels: an area 1600 wide gives 10,
    // and one narrower than 480 stays at 3, so that the weave does not merge into a flat tone and
    // the loops always advance.
    const float step = juce::jmax(3.0f, area.getWidth() / 160.0f);
    for (float x = area.getX(); x < area.getRight(); x += step)
        g.drawLine(x, area.getY(), x + area.getHeight() * 0.25f, area.getBottom(), step * 0.28f);
    g.setColour(weave.darker(0.35f));
    // These strands lean right on their way up, so the loop starts a quarter of the height to the
    // left of the area. Starting at its edge would leave the upper left corner bare.
    for (float x = area.getX() - area.getHeight() * 0.25f; x < area.getRight(); x += step)
        g.drawLine(x, area.getBottom(), x + area.getHeight() * 0.25f, area.getY(), step * 0.22f);
    // The grain comes last so that it lies over the strands too. It bypasses the clip, so it is
    // given the same rounded rectangle as the clip above.
    addTexture(image, area.toNearestInt(), 0.06f, false, seed);
}

/** A speaker seen with its cloth taken away: the baffle's cut-out, the surround, a ribbed cone and the dust
    cap, centred at c with the outer radius r. */
void drawSpeaker(Graphics& g, juce::Point<float> c, float r)
{
    const auto disc = [&](float radius) { return Rectangle<float>(2 * radius, 2 * radius).withCentre(c); };
    g.setColour(Colour(0xff070707));
    g.fillEllipse(disc(r));
    g.setGradientFill(juce::ColourGradient(Colour(0xff3c3b39), c.x - r, c.y - r, Colour(0xff121212), c.x + r,
                                           c.y + r, false));
    g.fillEllipse(disc(r * 0.95f));
    g.setGradientFill(
        juce::ColourGradient(Colour(0xff4a4239), c.x, c.y, Colour(0xff17130f), c.x + r * 0.84f, c.y, true));
    g.fillEllipse(disc(r * 0.84f));
    g.setColour(Colour(0x26ffffff));
    for (const float rib : {0.74f, 0.62f, 0.5f})
        g.drawEllipse(disc(r * rib), r * 0.012f);
    g.setGradientFill(juce::ColourGradient(Colour(0xff5b544c), c.x - r * 0.1f, c.y - r * 0.12f,
                                           Colour(0xff1b1814), c.x + r * 0.25f, c.y + r * 0.25f, false));
    g.fillEllipse(disc(r * 0.28f));
    for (int i = 0; i < 8; ++i)
    {
        const float a = pi / 8.0f + 2.0f * pi * static_cast<float>(i) / 8.0f;
        // The eight screws start 22.5 degrees from the top and sit at 0.975 of the radius. With a
        // radius of 0.025 each, they just fill the band between the surround's edge at 0.95 and
        // the cut-out's edge.
        drawScrew(g, {c.x + r * 0.975f * std::sin(a), c.y - r * 0.975f * std::cos(a)}, r * 0.025f);
    }
}

/** A cabinet picture for one half of the cabinet view, drawn over the whole view (1600 x 900 reference):
    the cabinet stands behind that half's microphone positioner, and the speaker under the positioner's disc
    (radius 160 around (582, 504) on the left, (1018, 504) on the right) is the one the microphone points
    at. Everything outside the cabinet stays transparent, so the other half shows nothing of it. */
void paintCabinet(Graphics& g, Image& image, const Entry& e)
{
    const float scale = static_cast<float>(e.width) / 1600.0f;
    // The side is read from the entry's name, case-sensitively: a name that contains "Right" is
    // drawn on the right, any other on the left.
    const bool right = e.name.find("Right") != std::string::npos;
    const juce::Point<float> speaker((right ? 1018.0f : 582.0f) * scale, 504.0f * scale);
    // In reference units the left box covers x 382 to 782 and the right one 818 to 1218. That
    // clears the dark plates of the cabinet view, which end at 378 and begin at 1222, so box and
    // plates have to be moved together.
    const auto box = Rectangle<float>(speaker.x - 200 * scale, 220 * scale, 400 * scale, 470 * scale);
    const float corner = 14 * scale;

    g.setColour(Colour(0x66000000));
    g.fillRoundedRectangle(box.translated(6 * scale, 10 * scale), corner);
    g.setColour(Colour(0xff161616));
    g.fillRoundedRectangle(box, corner);
    // The grain area is pulled in by the corner radius, so it stays off the shadow that shows
    // beside the rounded corners. The seed differs by side, so two cabinets next to each other do
    // not repeat the same pattern.
    addTexture(image, box.toNearestInt().reduced(static_cast<int>(corner)), 0.08f, false, right ? 8 : 7);
    g.setColour(Colour(0xff2e2e2e));
    g.drawRoundedRectangle(box.reduced(1.5f * scale), corner, 3 * scale);
    // Metal corner protectors.
    for (const float x : {box.getX(), box.getRight() - 30 * scale})
        for (const float y : {box.getY(), box.getBottom() - 30 * scale})
        {
            g.setGradientFill(juce::ColourGradient(Colour(0xff9a9a9a), x, y, Colour(0xff3c3c3c),
                                                   x + 30 * scale, y + 30 * scale, false));
            g.fillRoundedRectangle(x, y, 30 * scale, 30 * scale, 6 * scale);
        }

    const auto front = box.reduced(20 * scale);
    g.setColour(Colour(0xffcfc6a9));
    g.drawRoundedRectangle(front.expanded(3 * scale), 6 * scale, 3 * scale);
    // The cloth goes on before the speaker, which is painted over it as if the cloth had been
    // taken away there. Two labels get a dark cloth and the others a brown one.
    drawGrille(g, image, front,
               e.label == "V30" || e.label == "K100" ? Colour(0xff2b2d31) : Colour(0xff6b5e4a),
               right ? 12 : 11);
    // The radius of 168 equals that of the empty ring in the cabinet view, so the speaker covers
    // the ring exactly. It reaches up to y 336, which leaves the badge, ending at y 296, free.
    drawSpeaker(g, speaker, 168 * scale);

    // The name badge, between the cabinet's top and the speaker.
    const auto badge = Rectangle<float>(150 * scale, 36 * scale).withCentre({speaker.x, 278 * scale});
    g.setColour(Colour(0x80000000));
    g.fillRoundedRectangle(badge.translated(2 * scale, 3 * scale), 5 * scale);
    g.setColour(Colour(0xffe3dcc7));
    g.fillRoundedRectangle(badge, 5 * scale);
    g.setColour(Colour(0xff1a1a1a));
    g.setFont(boldFont(badge.getHeight() * 0.7f));
    g.drawText(e.label, badge, juce::Justification::centred, false);
}

void paintModuleButton(Graphics& g, float w, float h, bool on, const std::string& text)
{
    const auto area = Rectangle<float>(2.0f, 2.0f, w - 4.0f, h - 4.0f);
    g.setGradientFill(juce::ColourGradient(Colour(on ? 0xff3a4650 : 0xff2d3137), 0, 0,
                                           Colour(on ? 0xff222a30 : 0xff1b1e22), 0, h, false));
    g.fillRoundedRectangle(area, h * 0.18f);
    g.setColour(on ? KavaroLookAndFeelImpl::getThemePrimaryColour() : Colour(0xff4a4f56));
    g.drawRoundedRectangle(area, h * 0.18f, 2.0f);
    if (on)
    {
        g.setColour(KavaroLookAndFeelImpl::getThemePrimaryColour());
        // The bar of an active button starts at h - 10, exactly where the text area below ends:
        // that area stops at h - 2 and gives up 8 more. The text area is trimmed in both states,
        // so the word does not jump when the button changes.
        g.fillRoundedRectangle(w * 0.3f, h - 10.0f, w * 0.4f, 4.0f, 2.0f);
    }
    // Seen at half size: a font half the button's height keeps the word readable in the smallest window.
    g.setFont(boldFont(h * 0.5f));
    g.setColour(on ? Colour(0xffffffff) : Colour(0xffb4bcc4));
    g.drawText(text, area.withTrimmedBottom(8.0f), juce::Justification::centred, false);
}

void paintFaderThumb(Graphics& g, float w, float h)
{
    const auto area = Rectangle<float>(w * 0.08f, h * 0.06f, w * 0.84f, h * 0.88f);
    g.setColour(Colour(0x70000000));
    g.fillRoundedRectangle(area.translated(1.5f, 3.0f), w * 0.1f);
    g.setGradientFill(juce::ColourGradient(Colour(0xff4a4a4a), 0, area.getY(), Colour(0xff111111), 0,
                                           area.getBottom(), false));
    g.fillRoundedRectangle(area, w * 0.1f);
    g.setColour(Colour(0x30ffffff));
    // Six grip lines at the sevenths of the height leave the middle free. The bright index line
    // sits there, at the point that marks the fader's value.
    for (int i = 1; i < 7; ++i)
    {
        const float y = area.getY() + area.getHeight() * static_cast<float>(i) / 7.0f;
        g.drawLine(area.getX() + 3.0f, y, area.getRight() - 3.0f, y, 1.5f);
    }
    g.setColour(Colour(0xfff4f4f4));
    g.fillRect(area.getX() + 2.0f, h * 0.5f - 2.0f, area.getWidth() - 4.0f, 4.0f);
}

void paintLogo(Graphics& g, float w, float h)
{
    g.setFont(boldFont(h * 0.62f));
    const juce::String brand = "QVN";
    // The width is measured with the font just set, so the order of these lines matters. The two
    // smaller lines begin 28 pixels after the brand, whatever the bold typeface measures.
    const float brandWidth = g.getCurrentFont().getStringWidthFloat(brand);
    g.setGradientFill(juce::ColourGradient(Colour(0xffffffff), 0, 0,
                                           KavaroLookAndFeelImpl::getThemePrimaryColour(), 0, h, false));
    g.drawText(brand, Rectangle<float>(0.0f, 0.0f, brandWidth + 10.0f, h), juce::Justification::centredLeft,
               false);
    g.setColour(Colour(0xffdfe6ea));
    g.setFont(mediumFont(h * 0.3f));
    g.drawText("VELORIA", Rectangle<float>(brandWidth + 28.0f, h * 0.14f, w, h * 0.36f),
               juce::Justification::centredLeft, false);
    g.setFont(italicFont(h * 0.3f));
    g.setColour(KavaroLookAndFeelImpl::getThemePrimaryColour().brighter(0.3f));
    g.drawText("Marrowind", Rectangle<float>(brandWidth + 28.0f, h * 0.5f, w, h * 0.36f),
               juce::Justification::centredLeft, false);
}

//======================================================================================================================
// Panels

void paintAmpPanel(Graphics& g, Image& image, const Entry& e, float scale)
{
    const auto p = paletteOf(*e.look);
    const float w = static_cast<float>(image.getWidth());
    g.fillAll(p.body);
    // Grain goes on the bare covering only. Everything painted from here on covers it, and parts
    // that want a texture of their own add it themselves.
    addTexture(image, image.getBounds(), 0.07f, false, 3);

    // Piping around the head and the grille cloth above the controls. The head stands between the window's
    // header (down to y 118 with its undo and redo buttons) and its footer (from y 790), so that its outline
    // runs behind none of their controls.
    const float inset = 60.0f * scale;
    const auto head = Rectangle<float>(inset, 126 * scale, w - 2 * inset, 652 * scale);
    g.setColour(Colour(0xffd9cfb4));
    g.drawRoundedRectangle(head, 24.0f * scale, 5.0f * scale);
    const auto grille =
        Rectangle<float>(inset + 40 * scale, 152 * scale, w - 2 * inset - 80 * scale, 308.0f * scale);
    // A grille value of 0 means the look has no cloth colour of its own, and the cloth takes a
    // lighter shade of the covering.
    const Colour weave = e.look->grille != 0 ? Colour(e.look->grille) : p.body.brighter(0.15f);
    drawGrille(g, image, grille, weave, 5);

    // The control plate runs across the head like a real amplifier's; where the row of controls leaves room
    // at its right end, the model's name sits there, otherwise on the grille.
    float right = 0.0f;
    for (const auto& caption : e.captions)
        right = juce::jmax(right, caption.x);
    // right is the rightmost caption's x plus 80 units for the control around it. It needs no
    // scaling, because it is compared with the plate's edges in reference units. Without captions
    // it is 80, and the name goes on the plate.
    right += 80.0f;
    const float plateLeft = 110.0f;
    const float plateRight = 1490.0f;
    const auto plate =
        Rectangle<float>(plateLeft * scale, 490.0f * scale, (plateRight - plateLeft) * scale, 210.0f * scale);
    // The name needs 300 free units. A last caption at 1000 gives right = 1080 and 410 units of
    // room, so the name goes on the plate; one at 1200 leaves 210, and it goes on the grille.
    const bool nameOnPlate = plateRight - right >= 300.0f;

    g.setFont(italicFont(110.0f * scale).boldened());
    // In the grille's lower part: the amplifier view's model button sits over its upper part.
    const auto nameArea = Rectangle<float>(grille.getX(), 275.0f * scale, grille.getWidth(), 160.0f * scale);
    if (!nameOnPlate)
    {
        g.setColour(Colour(0x80000000));
        // The dark copy is drawn first and slightly lower, so the name itself lies on top of it as
        // if raised.
        g.drawText(e.label, nameArea.translated(4 * scale, 6 * scale), juce::Justification::centred, false);
        g.setColour(Colour(e.look->nameOnGrille));
        g.drawText(e.label, nameArea, juce::Justification::centred, false);
    }

    g.setColour(Colour(0x90000000));
    g.fillRoundedRectangle(plate.translated(0, 6 * scale), 12 * scale);
    g.setGradientFill(juce::ColourGradient(p.plate.brighter(0.25f), 0, plate.getY(), p.plate.darker(0.25f), 0,
                                           plate.getBottom(), false));
    g.fillRoundedRectangle(plate, 12 * scale);
    // The streaks are pulled in from the plate's edge so that they stay clear of its rounded
    // corners. They must precede the border and the screws, which are to stay smooth.
    if (p.brushed)
        addTexture(image, plate.toNearestInt().reduced(static_cast<int>(6 * scale)), 0.09f, true, 9);
    g.setColour(p.plate.darker(0.6f));
    g.drawRoundedRectangle(plate, 12 * scale, 3 * scale);
    for (float x : {plate.getX() + 24 * scale, plate.getRight() - 24 * scale})
        for (float y : {plate.getY() + 24 * scale, plate.getBottom() - 24 * scale})
            drawScrew(g, {x, y}, 9 * scale);
    if (nameOnPlate)
    {
        // A raised script badge between the last control and the plate's right end.
        const auto badge = Rectangle<float>((right + 20.0f) * scale, 545.0f * scale,
                                            (plateRight - right - 80.0f) * scale, 100.0f * scale);
        g.setFont(italicFont(64.0f * scale).boldened());
        g.setColour(Colour(0x60000000));
        // Names differ in length, so the text is fitted into the badge on one line, where the
        // plain drawText used on the grille would cut a long one off.
        g.drawFittedText(e.label, badge.translated(3 * scale, 4 * scale).toNearestInt(),
                         juce::Justification::centred, 1);
        g.setColour(p.ink);
        g.drawFittedText(e.label, badge.toNearestInt(), juce::Justification::centred, 1);
    }
    // Captions and knob scales come last, over plate and grain, so nothing later can cover them.
    drawCaptions(g, e, scale, p.ink);
}

void paintPedalPanel(Graphics& g, Image& image, const Entry& e, float scale)
{
    const auto p = paletteOf(*e.look);
    const float s = static_cast<float>(image.getWidth());
    // The enclosure stands in the middle of a square 533 units wide: 110 on each side and 313
    // between. The rest of the image is left transparent, apart from the shadow.
    const auto box = Rectangle<float>(110 * scale, 24 * scale, 313 * scale, 485 * scale);
    g.setColour(Colour(0x90000000));
    g.fillRoundedRectangle(box.translated(6 * scale, 10 * scale).expanded(4 * scale), 28 * scale);
    g.setGradientFill(juce::ColourGradient(p.body.brighter(0.2f), box.getX(), box.getY(),
                                           p.body.darker(0.25f), box.getRight(), box.getBottom(), false));
    g.fillRoundedRectangle(box, 26 * scale);
    // The grain is pulled in by 10 units to stay inside the rounded corners. It comes before the
    // screws, slots and lettering, which remain smooth.
    addTexture(image, box.toNearestInt().reduced(static_cast<int>(10 * scale)), 0.05f, false, 13);
    g.setColour(Colour(0x40ffffff));
    g.drawRoundedRectangle(box.reduced(3 * scale), 24 * scale, 2 * scale);
    for (float x : {box.getX() + 20 * scale, box.getRight() - 20 * scale})
        for (float y : {box.getY() + 20 * scale, box.getBottom() - 20 * scale})
            drawScrew(g, {x, y}, 7 * scale);
    drawFaderSlots(g, e.look->faderSlots, scale, p.ink);
    // The name plate under the controls.
    const auto plate =
        Rectangle<float>(box.getX() + 30 * scale, 440 * scale, box.getWidth() - 60 * scale, 44 * scale);
    g.setColour(p.ink);
    g.setFont(boldFont(26 * scale));
    g.drawText(e.label, plate, juce::Justification::centred, false);
    drawCaptions(g, e, scale, p.ink);
    juce::ignoreUnused(s);
}

void paintEffectPanel(Graphics& g, Image& image, const Entry& e, float scale)
{
    const auto p = paletteOf(*e.look);
    const float s = static_cast<float>(image.getWidth());
    // The width serves as the end of the vertical gradient too, so the panel is taken to be
    // square. The literals below fit a side of 533 units: a margin of 10, a frame of 513 and a
    // margin of 10.
    g.setGradientFill(juce::ColourGradient(p.plate.brighter(0.15f), 0, 0, p.body.darker(0.3f), 0, s, false));
    g.fillAll();
    addTexture(image, image.getBounds(), 0.06f, p.brushed, 17);
    g.setColour(Colour(0x30ffffff));
    g.drawRoundedRectangle(Rectangle<float>(10 * scale, 10 * scale, 513 * scale, 513 * scale), 16 * scale,
                           2 * scale);
    for (float x : {26.0f, 507.0f})
        for (float y : {26.0f, 507.0f})
            drawScrew(g, {x * scale, y * scale}, 7 * scale);
    drawFaderSlots(g, e.look->faderSlots, scale, p.ink);
    g.setColour(p.ink);
    g.setFont(boldFont(30 * scale));
    g.drawText(juce::String(e.label).toUpperCase(), Rectangle<float>(0, 28 * scale, s, 44 * scale),
               juce::Justification::centred, false);
    g.setColour(p.ink.withAlpha(0.35f));
    g.drawLine(60 * scale, 78 * scale, 473 * scale, 78 * scale, 1.5f * scale);
    // Knob scales appear through this call: drawKnob leaves out its ticks for this family, so
    // without a ring in the entry a knob has no scale.
    drawCaptions(g, e, scale, p.ink);
}

void paintApplicationPanel(Graphics& g, Image& image, const Entry& e, float scale)
{
    const float w = static_cast<float>(image.getWidth());
    const float h = static_cast<float>(image.getHeight());
    // The label picks one of three scenes: "tuner" is painted here and returns, "cabinet" adds to
    // the wall below, and any other label gets the main window.
    if (e.label == "tuner")
    {
        // The tuner popup on its 1000 x 331 layout: a line under the title, a recessed track under the ball
        // meter (880 x 45 at (500, 121)) with a scale of ten-cent ticks above it, a window for the note name
        // (160 x 104 at (500, 248)) and one for the reference pitch (120 x 60 at (882, 244)).
        g.setGradientFill(juce::ColourGradient(Colour(0xff2a2f36), 0, 0, Colour(0xff121417), 0, h, false));
        g.fillAll();
        addTexture(image, image.getBounds(), 0.04f, true, 19);
        g.setColour(Colour(0x30ffffff));
        g.fillRect(20 * scale, 46 * scale, 960 * scale, 1 * scale);
        for (int tick = 0; tick <= 10; ++tick)
        {
            // Ticks stand 88 units apart from 60 to 940, exactly the 880 units of the ball meter,
            // with tick 5 at its centre, 500. All end at y 90 and grow upwards: 14 units in the
            // middle, 10 at both ends, 6 elsewhere.
            const float x = (60.0f + 88.0f * static_cast<float>(tick)) * scale;
            const bool centre = tick == 5;
            g.setColour(centre ? KavaroLookAndFeelImpl::getThemePrimaryColour() : Colour(0x80ffffff));
            const float length = (centre ? 14.0f : tick % 5 == 0 ? 10.0f : 6.0f) * scale;
            g.fillRect(x - (centre ? 1.5f : 1.0f) * scale, 90 * scale - length,
                       (centre ? 3.0f : 2.0f) * scale, length);
        }
        const auto recess = [&](Rectangle<float> area, float corner)
        {
            g.setColour(Colour(0xff0b0c0e));
            g.fillRoundedRectangle(area, corner);
            g.setColour(Colour(0x24ffffff));
            g.drawRoundedRectangle(area.reduced(0.5f * scale), corner, 1.0f * scale);
        };
        // Each recess is a little larger than the part it holds. The meter covers x 60 to 940, so
        // its track runs from 52 to 948 and leaves 8 units at each end.
        recess({52 * scale, 94 * scale, 896 * scale, 54 * scale}, 27 * scale);
        recess({410 * scale, 188 * scale, 180 * scale, 120 * scale}, 10 * scale);
        recess({816 * scale, 210 * scale, 132 * scale, 68 * scale}, 8 * scale);
        // A light plate under the close button (28 x 28 at (976, 24)), whose dark cross is drawn for light
        // surfaces.
        g.setColour(Colour(0xffc4cad0));
        g.fillRoundedRectangle(962 * scale, 10 * scale, 28 * scale, 28 * scale, 5.6f * scale);
        g.setColour(Colour(0x40ffffff));
        g.drawRoundedRectangle(Rectangle<float>(4 * scale, 4 * scale, w - 8 * scale, h - 8 * scale),
                               12 * scale, 2 * scale);
        return;
    }
    // A dark studio wall with a soft light from above; the cabinet view adds a stage floor.
    g.setGradientFill(
        juce::ColourGradient(Colour(0xff2b3036), w / 2, h * 0.1f, Colour(0xff0d0f12), w / 2, h * 1.1f, true));
    g.fillAll();
    addTexture(image, image.getBounds(), 0.035f, false, 23);
    if (e.label == "cabinet")
    {
        const auto floor = Rectangle<float>(0, h * 0.7f, w, h * 0.3f);
        g.setGradientFill(
            juce::ColourGradient(Colour(0xff3a2c20), 0, floor.getY(), Colour(0xff17110c), 0, h, false));
        g.fillRect(floor);
        g.setColour(Colour(0x30000000));
        for (float x = 0; x < w; x += 140 * scale)
            g.drawLine(x, floor.getY(), x + (x - w / 2) * 0.4f, h, 2 * scale);
        // Each half's knobs, level and phase on a dark plate of their own; under each microphone positioner
        // an empty baffle ring, so that the positioner reads as a speaker even with no cabinet chosen.
        for (const float x : {40.0f, 1222.0f})
        {
            const auto plate = Rectangle<float>(x * scale, 250 * scale, 338 * scale, 432 * scale);
            g.setColour(Colour(0xc0101214));
            g.fillRoundedRectangle(plate, 12 * scale);
            g.setColour(Colour(0x24ffffff));
            g.drawRoundedRectangle(plate.reduced(1 * scale), 12 * scale, 2 * scale);
        }
        for (const float cx : {582.0f, 1018.0f})
        {
            const auto ring =
                Rectangle<float>(336 * scale, 336 * scale).withCentre({cx * scale, 504 * scale});
            g.setColour(Colour(0x50000000));
            g.fillEllipse(ring);
            g.setColour(Colour(0x30ffffff));
            g.drawEllipse(ring, 3 * scale);
        }
        // Captions here take the views' shared caption colour, not the look's ink, and this is the
        // only application scene that draws them.
        drawCaptions(g, e, scale, KavaroViews::captionColour);
        return;
    }
    // Main window: a header, down past the undo and redo buttons (28 high at y 98), and a footer strip.
    g.setColour(Colour(0xd0101214));
    // On a view 900 units high the header ends at 116 and the footer begins at 790, with a
    // coloured line of 2 units beside each. paintAmpPanel fits its head into the gap, from 126 to
    // 778, so the two must change together.
    g.fillRect(0.0f, 0.0f, w, 116 * scale);
    g.fillRect(0.0f, h - 110 * scale, w, 110 * scale);
    g.setColour(KavaroLookAndFeelImpl::getThemePrimaryColour().withAlpha(0.6f));
    g.fillRect(0.0f, 116 * scale, w, 2 * scale);
    g.fillRect(0.0f, h - 112 * scale, w, 2 * scale);
}

void paintPanel(Graphics& g, Image& image, const Entry& e)
{
    // Panels are painted at twice their reference layout. An entry's width and height have to be
    // twice that layout as well, or the picture is cut off or does not fill the image.
    const float scale = 2.0f;
    switch (e.look->family)
    {
    case Family::Amplifier:
        paintAmpPanel(g, image, e, scale);
        break;
    case Family::Pedal:
        paintPedalPanel(g, image, e, scale);
        break;
    case Family::Effect:
        paintEffectPanel(g, image, e, scale);
        break;
    case Family::Application:
        paintApplicationPanel(g, image, e, scale);
        break;
    }
}

void paintSelector(Graphics& g, Image& image, const Entry& e)
{
    const auto p = paletteOf(*e.look);
    const float w = static_cast<float>(e.width);
    const float h = static_cast<float>(e.height);
    g.setGradientFill(juce::ColourGradient(p.plate.brighter(0.2f), 0, 0, p.body.darker(0.3f), 0, h, false));
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, 10.0f);
    addTexture(image, image.getBounds().reduced(4), 0.05f, p.brushed, 29);
    for (int i = 0; i < 3; ++i)
    {
        juce::Graphics::ScopedSaveState state(g);
        // Each knob is 40 pixels wide and centred at 0.3, 0.5 or 0.7 of the width, hence the 20
        // taken off. In a selector 200 wide they start at 40, 80 and 120 and just touch; a
        // narrower one makes them overlap.
        g.setOrigin(juce::Point<int>(static_cast<int>(w * (0.3f + 0.2f * static_cast<float>(i))) - 20,
                                     static_cast<int>(h * 0.22f)));
        drawKnob(g, 40.0f, -0.5f + 0.5f * static_cast<float>(i), *e.look);
    }
    // The name on a dark band of its own, light on every model's colours.
    const auto band = Rectangle<float>(6.0f, h * 0.6f, w - 12.0f, h * 0.34f);
    g.setColour(Colour(0xb0101214));
    g.fillRoundedRectangle(band, 6.0f);
    g.setColour(Colour(0xfff2f4f6));
    g.setFont(boldFont(h * 0.14f));
    // Long names may break into two lines within the band, and the fitting shrinks what still does
    // not go in.
    g.drawFittedText(e.label, band.reduced(4.0f, 0.0f).toNearestInt(), juce::Justification::centred, 2);
}
} // namespace

// The font shared by captionBox, which measures with it, and drawCaptions, which draws with it. If
// the two used different fonts, the condensing factor would be wrong.
juce::Font captionFont(float height)
{
    return boldFont(height);
}

juce::Rectangle<float> captionBox(const Caption& caption, float scale)
{
    const float height = caption.size * scale;
    const float natural = captionFont(height).getStringWidthFloat(caption.text);
    // A caption width of 0 means no limit. Otherwise the width is the smaller of the text and its
    // room, so short texts are not stretched. With a natural width of 120, a caption width of 40
    // and scale 2, the result is 80.
    const float width = caption.width > 0.0f ? juce::jmin(natural, caption.width * scale) : natural;
    // x is the left edge, the right edge or the middle of the text, depending on the alignment,
    // and y is always its vertical middle. A centred caption at x 100 with scale 2 and width 80
    // starts at 160.
    const float left = caption.align == Align::Left    ? caption.x * scale
                       : caption.align == Align::Right ? caption.x * scale - width
                                                       : caption.x * scale - width / 2.0f;
    return {left, caption.y * scale - height / 2.0f, width, height};
}

juce::Image paint(const Entry& e)
{
    // The image starts out fully transparent, and what a painter leaves untouched stays so. Frames
    // are stacked from top to bottom, so a reader finds frame n at y = n * height.
    Image image(Image::ARGB, e.width, e.height * e.frames, true);
    Graphics g(image);
    const auto w = static_cast<float>(e.width);
    const auto h = static_cast<float>(e.height);
    for (int frame = 0; frame < e.frames; ++frame)
    {
        juce::Graphics::ScopedSaveState state(g);
        // The clip keeps shadows and glows of one frame out of its neighbours. It is set in image
        // coordinates and so must come before the origin moves; painters then draw as if their
        // frame began at (0, 0). The saved state resets both for the next frame.
        g.reduceClipRegion(0, frame * e.height, e.width, e.height);
        g.setOrigin(juce::Point<int>(0, frame * e.height));
        // Two-state kinds have the off picture in frame 0 and the on picture in frame 1. A panel
        // or another kind without states ignores this.
        const bool on = frame == 1;
        switch (e.kind)
        {
        case Kind::Panel:
            paintPanel(g, image, e);
            break;
        case Kind::Fade:
            // The darkness grows from clear in the middle to about 55 percent in the corners. The
            // radius reaches the corner, so on a 1600 by 900 image the middle of the left edge
            // gets about 48 percent.
            g.setGradientFill(
                juce::ColourGradient(Colour(0x00000000), w / 2, h / 2, Colour(0x8c000000), 0.0f, 0.0f, true));
            g.fillAll();
            break;
        case Kind::Knob:
        {
            // The first frame is position 0 and the last is exactly 1, since the division is by
            // frames - 1. With 101 frames, frame 50 is at 0.5 and the knob points straight up. A
            // single frame stays at 0 and avoids dividing by zero.
            const float position =
                e.frames > 1 ? static_cast<float>(frame) / static_cast<float>(e.frames - 1) : 0.0f;
            // The microphone uses no look, so its entry may lack one. Every other knob
            // dereferences the look and needs it.
            if (e.label == "microphone")
                drawMicrophone(g, w, -0.5f * pi + pi * position);
            else
                drawKnob(g, w, -0.75f * pi + 1.5f * pi * position, *e.look);
            break;
        }
        case Kind::Lever:
            drawLever(g, w, h, on);
            break;
        case Kind::Footswitch:
            drawFootswitch(g, w, on);
            break;
        case Kind::Led:
            drawLed(g, w, on, e.label);
            break;
        case Kind::PushButton:
            drawPushButton(g, w, on);
            break;
        case Kind::ModuleButton:
            paintModuleButton(g, w, h, on, e.label);
            break;
        case Kind::IconToggle:
            // The tuner's mute lights up red, so that a silenced output is seen at a glance on the dark
            // panel.
            drawIcon(g, w, e.label,
                     !on                 ? Colour(0xff8e969d)
                     : e.label == "mute" ? Colour(0xffe5483c)
                                         : KavaroLookAndFeelImpl::getThemePrimaryColour().darker(0.4f));
            break;
        case Kind::Icon:
            drawIcon(g, w, e.label, Colour(0xff2f3439));
            break;
        case Kind::MultiState:
            drawMultiState(g, w, frame, e.frames);
            break;
        case Kind::FaderThumb:
            paintFaderThumb(g, w, h);
            break;
        case Kind::Cabinet:
            paintCabinet(g, image, e);
            break;
        case Kind::Logo:
            paintLogo(g, w, h);
            break;
        case Kind::Selector:
            paintSelector(g, image, e);
            break;
        }
    }
    return image;
}

// Every measure is a fraction of the side, so the icon is drawn afresh for each size instead of
// being scaled from a larger picture. The size must be positive.
juce::Image paintApplicationIcon(int size)
{
    Image image(Image::ARGB, size, size, true);
    Graphics g(image);
    const float s = static_cast<float>(size);
    const Colour primary = KavaroLookAndFeelImpl::getThemePrimaryColour();
    const Colour background = KavaroLookAndFeelImpl::getThemeBackgroundColour();

    // A rounded tile, lit from the top.
    const auto tile = Rectangle<float>(0.0f, 0.0f, s, s).reduced(s * 0.04f);
    g.setGradientFill(juce::ColourGradient(background.brighter(0.35f), 0.0f, tile.getY(),
                                           background.darker(0.4f), 0.0f, tile.getBottom(), false));
    g.fillRoundedRectangle(tile, s * 0.18f);

    // The loudspeaker: surround, cone rings and the dust cap in the theme's colour.
    const auto centre = tile.getCentre();
    const auto circle = [&](float radius)
    { return Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre(centre); };
    g.setColour(Colour(0xff15171a));
    // The discs are painted from the largest to the smallest, each covering the middle of the one
    // before: 0.40, 0.35 and 0.13 of the side. The tile reaches 0.46 from the centre, so a border
    // of 0.06 remains around the speaker.
    g.fillEllipse(circle(s * 0.40f));
    g.setGradientFill(juce::ColourGradient(Colour(0xff3a3f46), centre.x, centre.y - s * 0.3f,
                                           Colour(0xff0c0d0f), centre.x, centre.y + s * 0.3f, false));
    g.fillEllipse(circle(s * 0.35f));
    g.setColour(Colour(0x30ffffff));
    for (const float radius : {0.30f, 0.25f, 0.20f})
        g.drawEllipse(circle(s * radius), s * 0.008f);
    g.setGradientFill(juce::ColourGradient(primary.brighter(0.4f), centre.x, centre.y - s * 0.13f,
                                           primary.darker(0.3f), centre.x, centre.y + s * 0.13f, false));
    g.fillEllipse(circle(s * 0.13f));

    // The program's initial on the cap.
    g.setColour(Colour(0xfff4f4f4));
    g.setFont(boldFont(s * 0.17f));
    // The letter is centred in the cap's own square, 0.26 of the side wide, which leaves room
    // around a font 0.17 high.
    g.drawText("M", circle(s * 0.13f), juce::Justification::centred, false);
    return image;
}

} // namespace KavaroArt
