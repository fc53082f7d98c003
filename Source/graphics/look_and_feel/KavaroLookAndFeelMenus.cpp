// Popup menus, combo boxes and table headers of the program's look-and-feel.

#include "graphics/look_and_feel/KavaroLookAndFeel.h"
#include "graphics/look_and_feel/KavaroLookAndFeelShapes.h"

using KavaroLookAndFeelShapes::cornerOf;

void KavaroLookAndFeelImpl::drawPopupMenuBackground(juce::Graphics& g, int, int)
{
    // fillAll covers the whole clip region, so the width and height arguments are not needed.
    g.fillAll(findColour(juce::PopupMenu::backgroundColourId));
}

// Works by cutting pieces off one rectangle, r: margins first, then the icon column on the left,
// the submenu arrow and a small gap on the right. Text and shortcut get what remains, so the order
// of the cuts decides the layout.
void KavaroLookAndFeelImpl::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area,
                                              bool isSeparator, bool isActive, bool isHighlighted,
                                              bool isTicked, bool hasSubMenu, const juce::String& text,
                                              const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                              const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        auto r = area.reduced(5, 0);
        // Centres a one-pixel line: in a row 9 pixels high, 4 are cut off the top, the line takes
        // the next one and 4 remain below.
        r.removeFromTop(juce::roundToInt(0.5f * static_cast<float>(r.getHeight()) - 0.5f));
        g.setColour(findColour(juce::PopupMenu::textColourId).withAlpha(0.3f));
        g.fillRect(r.removeFromTop(1));
        return;
    }
    auto textColour =
        textColourToUse != nullptr ? *textColourToUse : findColour(juce::PopupMenu::textColourId);
    auto r = area.reduced(1);
    // An inactive item is never highlighted, and its text is drawn at half strength. In a
    // highlighted row the theme's highlight text colour replaces a custom text colour. The colour
    // set here also serves the tick, the arrow and the shortcut.
    if (isHighlighted && isActive)
    {
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect(r);
        g.setColour(findColour(juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour(textColour.withMultipliedAlpha(isActive ? 1.0f : 0.5f));
    }
    r.reduce(juce::jmin(5, area.getWidth() / 20), 0);
    auto font = getPopupMenuFont();
    // Keeps the row at least 1.3 times as high as its font. In a row of 22 pixels, r is 20 high
    // and the font may reach about 15.4. The same number sets the width of the icon column.
    const auto maxFontHeight = static_cast<float>(r.getHeight()) / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight(maxFontHeight);
    g.setFont(font);

    // The column is cut off even without an icon or tick, so that the texts of such rows line up.
    // A row with an icon moves its text a further half column to the right, and an item with both
    // shows only the icon.
    const auto iconArea = r.removeFromLeft(juce::roundToInt(maxFontHeight)).toFloat();
    if (icon != nullptr)
    {
        // onlyReduceInSize shrinks a large icon to fit but leaves a small one at its own size.
        icon->drawWithin(g, iconArea,
                         juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                         1.0f);
        r.removeFromLeft(juce::roundToInt(maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        const auto tick = getTickShape(1.0f);
        g.fillPath(tick, tick.getTransformToScaleToFit(iconArea.reduced(iconArea.getWidth() / 5, 0).toFloat(),
                                                       true));
    }
    if (hasSubMenu)
    {
        // The size comes from the menu's normal font, not the one shrunk for this row. An arrowH
        // of 10 reserves a strip 10 pixels wide and draws an arrow 6 wide and 10 high.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = static_cast<float>(r.removeFromRight(static_cast<int>(arrowH)).getX());
        const auto halfH = static_cast<float>(r.getCentreY());
        juce::Path path;
        path.startNewSubPath(x, halfH - arrowH * 0.5f);
        path.lineTo(x + arrowH * 0.6f, halfH);
        path.lineTo(x, halfH + arrowH * 0.5f);
        g.strokePath(path, juce::PathStrokeType(2.0f));
    }
    r.removeFromRight(3);
    g.drawFittedText(text, r, juce::Justification::centredLeft, 1);
    if (shortcutKeyText.isNotEmpty())
    {
        // Works on a copy at 75% height, so a 16 pixel item font gives a 12 pixel shortcut.
        auto f2 = font;
        f2.setHeight(f2.getHeight() * 0.75f);
        f2.setHorizontalScale(0.95f);
        g.setFont(f2);
        g.drawText(shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void KavaroLookAndFeelImpl::drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                       const juce::String& sectionName)
{
    g.setFont(getPopupMenuFont().boldened().withHeight(16.0f));
    g.setColour(findColour(juce::PopupMenu::headerTextColourId));
    // Starts 12 pixels in and ends 4 before the right edge. The text sits at the bottom of the
    // upper 80%, so a header 20 pixels high keeps 4 free beneath it.
    g.drawFittedText(sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                     static_cast<int>(static_cast<float>(area.getHeight()) * 0.8f),
                     juce::Justification::bottomLeft, 1);
}

void KavaroLookAndFeelImpl::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                         juce::ComboBox& box)
{
    const float radius = cornerOf(box);
    // Passing true counts the mouse over child components as well; without it the highlight would
    // vanish over the label that covers most of the box.
    g.setColour(box.findColour(box.isMouseOver(true) ? juce::ComboBox::buttonColourId
                                                     : juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), radius);
    g.setColour(box.findColour(juce::ComboBox::outlineColourId));
    // jmax keeps the outline's size from going negative when the box is under 2 pixels wide or
    // high.
    g.drawRoundedRectangle(1.0f, 1.0f, static_cast<float>(juce::jmax(width - 2, 0)),
                           static_cast<float>(juce::jmax(height - 2, 0)), radius, 1.0f);
    const auto m = static_cast<float>(height / 2);
    const auto w = static_cast<float>(width);
    juce::Path arrow;
    // The arrow sits at a fixed distance from the right edge and ignores the button rectangle
    // passed in. In a 100 x 24 box it runs from (83, 10) down to (87, 15) and up to (91, 10).
    arrow.startNewSubPath(w - 17.0f, m - 2.0f);
    arrow.lineTo(w - 13.0f, m + 3.0f);
    arrow.lineTo(w - 9.0f, m - 2.0f);
    g.setColour(
        box.findColour(juce::ComboBox::arrowColourId).withMultipliedAlpha(box.isEnabled() ? 1.0f : 0.5f));
    g.strokePath(arrow, juce::PathStrokeType(2.0f));
}

void KavaroLookAndFeelImpl::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // Equal margins of 20 keep the centred text in the middle of the box and clear of the arrow,
    // whose left tip is 17 pixels from the right edge. A box narrower than 40 gets a label of zero
    // width.
    label.setBounds(20, 1, juce::jmax(0, box.getWidth() - 40), juce::jmax(0, box.getHeight() - 2));
    label.setFont(juce::Font(Fonts::getDefaultFont())
                      .withHeight(juce::jmin(0.6f * static_cast<float>(box.getHeight()), 16.0f))
                      .withStyle(juce::Font::plain));
    label.setJustificationType(juce::Justification::centred);
}

void KavaroLookAndFeelImpl::drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent& header,
                                                  const juce::String& columnName, int, int width, int height,
                                                  bool isMouseOver, bool isMouseDown, int columnFlags)
{
    const auto highlight = header.findColour(juce::TableHeaderComponent::highlightColourId);
    // Pressed wins over hovered, which uses the same colour at 62.5% strength; in neither state is
    // a background painted here.
    if (isMouseDown)
        g.fillAll(highlight);
    else if (isMouseOver)
        g.fillAll(highlight.withMultipliedAlpha(0.625f));

    juce::Rectangle<int> area(4, 0, juce::jmax(width - 8, 0), juce::jmax(height, 0));
    if ((columnFlags &
         (juce::TableHeaderComponent::sortedForwards | juce::TableHeaderComponent::sortedBackwards)) != 0)
    {
        juce::Path triangle;
        const bool forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
        // Only the triangle's shape matters, as it is scaled into the strip below. A negative y
        // puts the tip at the top, so forward sorting points up and backward sorting points down.
        triangle.addTriangle(0.0f, 0.0f, 0.5f, forwards ? -0.8f : 0.8f, 1.0f, 0.0f);
        // Cutting the strip from area keeps the column name from running under the triangle. For a
        // 100 x 24 column, area is 92 wide, the strip takes 12 and the name keeps 80.
        const auto strip = area.removeFromRight(juce::jmin(height / 2, area.getWidth())).reduced(2).toFloat();
        g.setColour(juce::Colour(0x99000000));
        g.fillPath(triangle, triangle.getTransformToScaleToFit(strip, true));
    }
    g.setColour(header.findColour(juce::TableHeaderComponent::textColourId));
    g.setFont(juce::Font(static_cast<float>(height) * 0.75f, juce::Font::bold));
    g.drawFittedText(columnName, area, juce::Justification::centredLeft, 1);
}
