// Alerts, tooltips and the title-bar buttons of the program's look-and-feel.

#include "graphics/look_and_feel/KavaroLookAndFeel.h"

// Paints back to front: outline, background, icon, text. The clip region is narrowed once the
// outline is down, so nothing drawn later can cover the border.
void KavaroLookAndFeelImpl::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert,
                                         const juce::Rectangle<int>&, juce::TextLayout& textLayout)
{
    // The alert lays its text out 80 pixels in from the left when it has an icon (JUCE's AlertWindow).
    constexpr int iconColumn = 80;
    constexpr float cornerSize = 4.0f;
    g.setColour(alert.findColour(juce::AlertWindow::outlineColourId));
    // The 2 pixel stroke is centred on the component's edge, so its outer half falls outside; the
    // inner pixel that remains is the visible border, and the background starts right after it.
    g.drawRoundedRectangle(alert.getLocalBounds().toFloat(), cornerSize, 2.0f);
    const auto bounds = alert.getLocalBounds().reduced(1);
    g.reduceClipRegion(bounds);
    g.setColour(alert.findColour(juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle(bounds.toFloat(), cornerSize);

    const auto type = alert.getAlertType();
    int iconSpace = 0;
    if (type != juce::MessageBoxIconType::NoIcon)
    {
        iconSpace = iconColumn;
        // Centred at x = 80 / 2 + 4 = 44 and y = 52, the icon covers 22 to 66 across and 30 to 74
        // down, so its top is level with the text, which also starts at y = 30.
        const auto icon = juce::Rectangle<float>(44.0f, 44.0f).withCentre({iconColumn / 2.0f + 4.0f, 52.0f});
        const bool warning = type == juce::MessageBoxIconType::WarningIcon;
        juce::Path shape;
        if (warning)
            shape.addTriangle(icon.getCentreX(), icon.getY(), icon.getRight(), icon.getBottom(), icon.getX(),
                              icon.getBottom());
        else
            shape.addEllipse(icon);
        g.setColour(warning ? juce::Colour(0xffe5a13c) : getThemePrimaryColour());
        g.fillPath(warning ? shape.createPathWithRoundedCorners(4.0f) : shape);
        g.setColour(juce::Colours::white);
        g.setFont(juce::Font(Fonts::getDefaultFontBold()).withHeight(30.0f));
        // Trimming 10 pixels off the top moves the centred exclamation mark down by 5, into the
        // wider part of the triangle. A type that is neither warning nor info gets the question
        // mark.
        g.drawText(warning                                      ? "!"
                   : type == juce::MessageBoxIconType::InfoIcon ? "i"
                                                                : "?",
                   icon.withTrimmedTop(warning ? 10.0f : 0.0f), juce::Justification::centred, false);
    }
    g.setColour(alert.findColour(juce::AlertWindow::textColourId));
    // The text starts at x = 1 + 80 = 81 beside an icon and at x = 1 without one. Its height
    // leaves out the button row and 20 pixels more.
    textLayout.draw(g, juce::Rectangle<int>(bounds.getX() + iconSpace, 30, bounds.getWidth(),
                                            bounds.getHeight() - getAlertWindowButtonHeight() - 20)
                           .toFloat());
}

void KavaroLookAndFeelImpl::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    g.setColour(findColour(juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, 4.0f);
    g.setColour(findColour(juce::TooltipWindow::outlineColourId));
    // The outline runs one pixel in from each edge; the clamp keeps its size from going negative
    // when the tooltip is under 2 pixels wide or high.
    g.drawRoundedRectangle(1.0f, 1.0f, juce::jmax(w - 2.0f, 0.0f), juce::jmax(h - 2.0f, 0.0f), 4.0f, 1.0f);

    juce::AttributedString s;
    s.setJustification(juce::Justification::centred);
    s.append(text, juce::Font(13.0f, juce::Font::bold), findColour(juce::TooltipWindow::textColourId));
    juce::TextLayout layout;
    // Lines wrap at 400 pixels whatever the width passed in, and the finished block is then
    // centred in the tooltip's area.
    layout.createLayoutWithBalancedLineLengths(s, 400.0f);
    layout.draw(g, {0.0f, 0.0f, w, h});
}

// Returns a new button that the caller owns, or null for a type that is none of the three. The
// shapes can use any units, because paintButton scales them to the button; only their proportions
// matter.
juce::Button* KavaroLookAndFeelImpl::createDocumentWindowButton(int buttonType)
{
    juce::Path shape;
    const float thickness = 0.15f;
    const auto white = juce::Colours::white;
    const auto& primary = getThemePrimaryColour();
    if (buttonType == juce::DocumentWindow::closeButton)
    {
        shape.addLineSegment({0.0f, 0.0f, 1.0f, 1.0f}, thickness);
        shape.addLineSegment({1.0f, 0.0f, 0.0f, 1.0f}, thickness);
        return new KavaroLookAndFeelImplDocumentWindowButton("close", white, primary, shape, shape);
    }
    if (buttonType == juce::DocumentWindow::minimiseButton)
    {
        shape.addLineSegment({0.0f, 0.5f, 1.0f, 0.5f}, thickness);
        return new KavaroLookAndFeelImplDocumentWindowButton("minimise", white, primary, shape, shape);
    }
    if (buttonType == juce::DocumentWindow::maximiseButton)
    {
        shape.addLineSegment({0.5f, 0.0f, 0.5f, 1.0f}, thickness);
        shape.addLineSegment({0.0f, 0.5f, 1.0f, 0.5f}, thickness);
        // The toggled shape is two overlapping squares, shown while JUCE has the button toggled
        // for a full-screen window. The back square is left open where the front one, from 45 to
        // 145, covers it. Stroked 30 wide, the whole spans 175 units, so its lines are about 0.17
        // of the glyph, close to the 0.15 of the plus sign.
        juce::Path squares;
        squares.startNewSubPath(45.0f, 100.0f);
        squares.lineTo(0.0f, 100.0f);
        squares.lineTo(0.0f, 0.0f);
        squares.lineTo(100.0f, 0.0f);
        squares.lineTo(100.0f, 45.0f);
        squares.addRectangle(45.0f, 45.0f, 100.0f, 100.0f);
        juce::PathStrokeType(30.0f).createStrokedPath(squares, squares);
        return new KavaroLookAndFeelImplDocumentWindowButton("maximise", white, primary, shape, squares);
    }
    return nullptr;
}

KavaroLookAndFeelImplDocumentWindowButton::KavaroLookAndFeelImplDocumentWindowButton(
    const juce::String& name, juce::Colour glyph, juce::Colour highlight, const juce::Path& normal,
    const juce::Path& toggled)
    : juce::Button(name), glyphColour(glyph), highlightColour(highlight), normalShape(normal),
      toggledShape(toggled)
{
}

KavaroLookAndFeelImplDocumentWindowButton::~KavaroLookAndFeelImplDocumentWindowButton() = default;

// Fills the whole button with the window's widget background, so it needs nothing painted behind
// it; grey stands in when there is no parent window or its look-and-feel is not a V4 one.
void KavaroLookAndFeelImplDocumentWindowButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    juce::Colour background = juce::Colours::grey;
    if (auto* window = findParentComponentOfClass<juce::ResizableWindow>())
        if (auto* v4 = dynamic_cast<juce::LookAndFeel_V4*>(&window->getLookAndFeel()))
            background = v4->getCurrentColourScheme().getUIColour(
                juce::LookAndFeel_V4::ColourScheme::widgetBackground);
    g.fillAll(background);
    // A pressed or disabled button lets 40 percent of the background through the highlight, which
    // sets it apart from plain hovering.
    if (highlighted)
        g.fillAll((!isEnabled() || down) ? highlightColour.withAlpha(0.6f) : highlightColour);

    const int side = getHeight();
    // The glyph sits in a centred square as high as the button, less 0.3 of the side on each edge.
    // A button of 40 x 30 gives a square from x = 5 to 35 and a glyph area of 12 x 12 from x = 14.
    auto glyph = juce::Rectangle<int>((getWidth() - side) / 2, 0, side, side)
                     .toFloat()
                     .reduced(0.3f * static_cast<float>(side));
    const auto& shape = getToggleState() ? toggledShape : normalShape;
    g.setColour(glyphColour);
    g.fillPath(shape, shape.getTransformToScaleToFit(glyph, true));
}
