#include "graphics/look_and_feel/KavaroLookAndFeel.h"

#include "graphics/resources/BinaryResourcesFonts.h"

const juce::String KavaroLookAndFeelImpl::Properties::Buttons::FullyRounded = "l&f_buttons_fully_rounded";
const juce::String KavaroLookAndFeelImpl::Properties::Buttons::FontStyle = "l&f_buttons_font_style";
const juce::String KavaroLookAndFeelImpl::Properties::ProgressBars::FillBackground =
    "l&f_progress_bars_fill_background";

namespace
{
juce::Typeface::Ptr typefaceFrom(const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor(data, static_cast<size_t>(size));
}

float cornerOf(const juce::Component& c)
{
    return KavaroLookAndFeelImpl::getCornerSizeFor(c.getWidth(), c.getHeight());
}

juce::Rectangle<float> insetByOne(const juce::Component& c)
{
    return {1.0f, 1.0f, static_cast<float>(juce::jmax(0, c.getWidth() - 2)),
            static_cast<float>(juce::jmax(0, c.getHeight() - 2))};
}

juce::Colour tint()
{
    return KavaroLookAndFeelImpl::getThemeBackgroundColour().overlaidWith(
        KavaroLookAndFeelImpl::getThemePrimaryColour().withAlpha(0.5f));
}
} // namespace

juce::Typeface::Ptr KavaroLookAndFeelImpl::Fonts::getDefaultFont()
{
    static const juce::Typeface::Ptr face =
        typefaceFrom(BinaryResourcesFonts::InterMedium_ttf, BinaryResourcesFonts::InterMedium_ttfSize);
    return face;
}

juce::Typeface::Ptr KavaroLookAndFeelImpl::Fonts::getDefaultFontBold()
{
    static const juce::Typeface::Ptr face =
        typefaceFrom(BinaryResourcesFonts::InterBold_ttf, BinaryResourcesFonts::InterBold_ttfSize);
    return face;
}

juce::Typeface::Ptr KavaroLookAndFeelImpl::Fonts::getDefaultFontItalic()
{
    static const juce::Typeface::Ptr face =
        typefaceFrom(BinaryResourcesFonts::InterItalic_ttf, BinaryResourcesFonts::InterItalic_ttfSize);
    return face;
}

juce::Typeface::Ptr KavaroLookAndFeelImpl::Fonts::getLCDFont()
{
    static const juce::Typeface::Ptr face =
        typefaceFrom(BinaryResourcesFonts::alarmclock_ttf, BinaryResourcesFonts::alarmclock_ttfSize);
    return face;
}

const juce::Colour& KavaroLookAndFeelImpl::getThemePrimaryColour()
{
    static const juce::Colour colour(120, 159, 174);
    return colour;
}

const juce::Colour& KavaroLookAndFeelImpl::getThemeSecondaryColour()
{
    static const juce::Colour colour(149, 149, 149);
    return colour;
}

const juce::Colour& KavaroLookAndFeelImpl::getThemeBackgroundColour()
{
    static const juce::Colour colour(255, 255, 255);
    return colour;
}

const juce::Colour& KavaroLookAndFeelImpl::getThemeTextColour()
{
    static const juce::Colour colour(0, 0, 0);
    return colour;
}

float KavaroLookAndFeelImpl::getCornerSizeFor(int width, int height)
{
    return juce::jmin(0.4f * static_cast<float>(juce::jmin(width / 2, height / 2)), getDefaultCornerSize());
}

KavaroLookAndFeelImpl::KavaroLookAndFeelImpl()
{
    setDefaultSansSerifTypeface(Fonts::getDefaultFont());

    const auto& primary = getThemePrimaryColour();
    const auto& secondary = getThemeSecondaryColour();
    const auto& background = getThemeBackgroundColour();
    const auto& text = getThemeTextColour();

    getCurrentColourScheme().setUIColour(juce::LookAndFeel_V4::ColourScheme::widgetBackground,
                                         secondary.darker(1.4f));

    const std::pair<int, juce::Colour> colours[] = {
        {juce::ResizableWindow::backgroundColourId, background},
        {juce::AlertWindow::textColourId, text},
        {juce::Label::backgroundColourId, juce::Colours::transparentBlack},
        {juce::Label::textColourId, text},
        {juce::Label::textWhenEditingColourId, text},
        {juce::ListBox::backgroundColourId, background},
        {juce::ListBox::textColourId, text},
        {juce::ListBox::outlineColourId, text},
        {juce::ComboBox::outlineColourId, secondary},
        {juce::ComboBox::backgroundColourId, background},
        {juce::ComboBox::buttonColourId, tint()},
        {juce::ComboBox::textColourId, text},
        {juce::ComboBox::arrowColourId, text.withAlpha(0.5f)},
        {juce::PopupMenu::backgroundColourId, background},
    };
    for (const auto& [id, colour] : colours)
        setColour(id, colour);

    setColour(juce::PopupMenu::highlightedBackgroundColourId, findColour(juce::ComboBox::buttonColourId));

    const std::pair<int, juce::Colour> moreColours[] = {
        {juce::PopupMenu::highlightedTextColourId, text},
        {juce::PopupMenu::textColourId, text},
        {juce::PopupMenu::headerTextColourId, text.withAlpha(0.5f)},
        {juce::TextButton::buttonColourId, background},
        {juce::TextButton::buttonOnColourId, tint()},
        {juce::TextButton::textColourOnId, text},
        {juce::TextButton::textColourOffId, text},
        {juce::ToggleButton::textColourId, text},
        {juce::ToggleButton::tickColourId, text},
        {juce::ToggleButton::tickDisabledColourId, text.withAlpha(0.5f)},
        {juce::Slider::backgroundColourId, secondary},
        {juce::Slider::trackColourId, secondary},
        {juce::Slider::thumbColourId, primary},
        {juce::Slider::textBoxOutlineColourId, secondary},
        {juce::Slider::textBoxBackgroundColourId, background},
        {juce::Slider::textBoxHighlightColourId, primary},
        {juce::Slider::textBoxTextColourId, text},
        {juce::TooltipWindow::backgroundColourId, secondary},
        {juce::TooltipWindow::textColourId, background},
        {juce::TooltipWindow::outlineColourId, background},
        {juce::AlertWindow::backgroundColourId, background},
        {juce::TextEditor::backgroundColourId, background},
        {juce::TextEditor::highlightColourId, secondary},
        {juce::TextEditor::focusedOutlineColourId, primary},
        {juce::TextEditor::textColourId, text},
        {juce::TextEditor::outlineColourId, secondary},
        {juce::TextEditor::highlightedTextColourId, text},
        {juce::ScrollBar::thumbColourId, secondary},
        {juce::CaretComponent::caretColourId, text},
        {juce::ProgressBar::backgroundColourId, primary},
        {juce::ProgressBar::foregroundColourId, secondary},
    };
    for (const auto& [id, colour] : moreColours)
        setColour(id, colour);

    // The file chooser ("Load..."): dark names and paths on the light list and boxes, like every other text.
    const std::pair<int, juce::Colour> fileChooserColours[] = {
        {juce::DirectoryContentsDisplayComponent::textColourId, text},
        {juce::DirectoryContentsDisplayComponent::highlightColourId, tint()},
        {juce::DirectoryContentsDisplayComponent::highlightedTextColourId, text},
        {juce::FileChooserDialogBox::titleTextColourId, text},
        {juce::FileBrowserComponent::currentPathBoxBackgroundColourId, background},
        {juce::FileBrowserComponent::currentPathBoxTextColourId, text},
        {juce::FileBrowserComponent::currentPathBoxArrowColourId, text.withAlpha(0.5f)},
        {juce::FileBrowserComponent::filenameBoxBackgroundColourId, background},
        {juce::FileBrowserComponent::filenameBoxTextColourId, text},
    };
    for (const auto& [id, colour] : fileChooserColours)
        setColour(id, colour);
}

KavaroLookAndFeelImpl::~KavaroLookAndFeelImpl() = default;

void KavaroLookAndFeelImpl::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                 bool highlighted, bool down)
{
    const auto base = button.findColour(juce::TextButton::buttonColourId);
    const auto on = button.findColour(juce::TextButton::buttonOnColourId);
    const bool enabled = button.isEnabled();
    juce::Colour body = base;
    if (down)
        body = base.overlaidWith(on.withMultipliedAlpha(enabled ? 1.0f : 0.5f).contrasting(0.2f));
    else if (button.getToggleState())
        body = base.overlaidWith(on.withMultipliedAlpha(enabled ? 1.0f : 0.5f).contrasting(0.0f));
    else if (highlighted)
        body = base.overlaidWith(on.withMultipliedAlpha(enabled ? 0.75f : 0.25f).contrasting(0.0f));

    const float radius = cornerOf(button);
    const auto area = insetByOne(button);
    const bool left = button.isConnectedOnLeft();
    const bool right = button.isConnectedOnRight();
    const auto outline = button.findColour(juce::ComboBox::outlineColourId);
    if (left || right)
    {
        juce::Path path;
        path.addRoundedRectangle(area.getX(), area.getY(), area.getWidth(), area.getHeight(), radius, radius,
                                 !left, !right, !left, !right);
        g.setColour(body);
        g.fillPath(path);
        g.setColour(outline);
        g.strokePath(path, juce::PathStrokeType(1.0f));
        return;
    }
    g.setColour(body);
    g.fillRoundedRectangle(area, radius);
    g.setColour(outline);
    g.drawRoundedRectangle(area, radius, 1.0f);
}

void KavaroLookAndFeelImpl::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const juce::Font font(Fonts::getDefaultFont());
    g.setFont(font.withHeight(juce::jmin(0.6f * static_cast<float>(button.getHeight()), 16.0f)));
    const auto colourId =
        button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    g.setColour(button.findColour(colourId).withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));
    const int v = juce::jmin(4, button.proportionOfHeight(0.3f));
    const int i = juce::jmin(juce::jmin(button.getWidth(), button.getHeight()) / 4,
                             juce::roundToInt(0.6f * g.getCurrentFont().getHeight()));
    if (button.getWidth() - 2 * i > 0)
        g.drawFittedText(button.getButtonText(), i, v, button.getWidth() - 2 * i, button.getHeight() - 2 * v,
                         juce::Justification::centred, 2);
}

void KavaroLookAndFeelImpl::drawTextEditorOutline(juce::Graphics& g, int width, int height,
                                                  juce::TextEditor& editor)
{
    if (dynamic_cast<juce::AlertWindow*>(editor.getParentComponent()) != nullptr || !editor.isEnabled())
        return;
    const bool focused = editor.hasKeyboardFocus(true) && !editor.isReadOnly();
    g.setColour(editor.findColour(focused ? juce::TextEditor::focusedOutlineColourId
                                          : juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height),
                           cornerOf(editor), 1.0f);
}

void KavaroLookAndFeelImpl::drawPopupMenuBackground(juce::Graphics& g, int, int)
{
    g.fillAll(findColour(juce::PopupMenu::backgroundColourId));
}

void KavaroLookAndFeelImpl::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area,
                                              bool isSeparator, bool isActive, bool isHighlighted,
                                              bool isTicked, bool hasSubMenu, const juce::String& text,
                                              const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                              const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        auto r = area.reduced(5, 0);
        r.removeFromTop(juce::roundToInt(0.5f * static_cast<float>(r.getHeight()) - 0.5f));
        g.setColour(findColour(juce::PopupMenu::textColourId).withAlpha(0.3f));
        g.fillRect(r.removeFromTop(1));
        return;
    }
    auto textColour =
        textColourToUse != nullptr ? *textColourToUse : findColour(juce::PopupMenu::textColourId);
    auto r = area.reduced(1);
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
    const auto maxFontHeight = static_cast<float>(r.getHeight()) / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight(maxFontHeight);
    g.setFont(font);

    const auto iconArea = r.removeFromLeft(juce::roundToInt(maxFontHeight)).toFloat();
    if (icon != nullptr)
    {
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
    g.drawFittedText(sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                     static_cast<int>(static_cast<float>(area.getHeight()) * 0.8f),
                     juce::Justification::bottomLeft, 1);
}

void KavaroLookAndFeelImpl::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                         juce::ComboBox& box)
{
    const float radius = cornerOf(box);
    g.setColour(box.findColour(box.isMouseOver(true) ? juce::ComboBox::buttonColourId
                                                     : juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), radius);
    g.setColour(box.findColour(juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle(1.0f, 1.0f, static_cast<float>(juce::jmax(width - 2, 0)),
                           static_cast<float>(juce::jmax(height - 2, 0)), radius, 1.0f);
    const auto m = static_cast<float>(height / 2);
    const auto w = static_cast<float>(width);
    juce::Path arrow;
    arrow.startNewSubPath(w - 17.0f, m - 2.0f);
    arrow.lineTo(w - 13.0f, m + 3.0f);
    arrow.lineTo(w - 9.0f, m - 2.0f);
    g.setColour(
        box.findColour(juce::ComboBox::arrowColourId).withMultipliedAlpha(box.isEnabled() ? 1.0f : 0.5f));
    g.strokePath(arrow, juce::PathStrokeType(2.0f));
}

void KavaroLookAndFeelImpl::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    label.setBounds(20, 1, juce::jmax(0, box.getWidth() - 40), juce::jmax(0, box.getHeight() - 2));
    label.setFont(juce::Font(Fonts::getDefaultFont())
                      .withHeight(juce::jmin(0.6f * static_cast<float>(box.getHeight()), 16.0f))
                      .withStyle(juce::Font::plain));
    label.setJustificationType(juce::Justification::centred);
}

void KavaroLookAndFeelImpl::drawLabel(juce::Graphics& g, juce::Label& label)
{
    const float radius = cornerOf(label);
    const auto area = insetByOne(label);
    g.setColour(label.findColour(juce::Label::backgroundColourId));
    g.fillRoundedRectangle(area, radius);
    if (!label.isBeingEdited())
    {
        const float alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = getLabelFont(label);
        g.setColour(label.findColour(juce::Label::textColourId).withMultipliedAlpha(alpha));
        g.setFont(font);
        const auto textArea = getLabelBorderSize(label).subtractedFrom(label.getLocalBounds());
        g.drawFittedText(
            label.getText(), textArea, label.getJustificationType(),
            juce::jmax(1, static_cast<int>(static_cast<float>(textArea.getHeight()) / font.getHeight())),
            label.getMinimumHorizontalScale());
        g.setColour(label.findColour(juce::Label::outlineColourId).withMultipliedAlpha(alpha));
    }
    else
    {
        g.setColour(label.findColour(juce::Label::outlineWhenEditingColourId));
    }
    g.drawRoundedRectangle(area, radius, 1.0f);
}

int KavaroLookAndFeelImpl::getSliderThumbRadius(juce::Slider& slider)
{
    const int extent = slider.isHorizontal() ? slider.getHeight() : slider.getWidth();
    return juce::jmin(12, static_cast<int>(0.85f * static_cast<float>(extent)));
}

void KavaroLookAndFeelImpl::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height,
                                             float sliderPos, float minSliderPos, float maxSliderPos,
                                             juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (slider.isBar() || slider.isTwoValue() || slider.isThreeValue())
    {
        juce::LookAndFeel_V4::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos,
                                               style, slider);
        return;
    }
    const bool horizontal = slider.isHorizontal();
    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);
    const auto fw = static_cast<float>(width);
    const auto fh = static_cast<float>(height);
    const float trackWidth = juce::jmin(6.0f, horizontal ? fh * 0.25f : fw * 0.25f);
    const juce::Point<float> start =
        horizontal ? juce::Point<float>(fx, fy + fh * 0.5f) : juce::Point<float>(fx + fw * 0.5f, fy + fh);
    const juce::Point<float> end =
        horizontal ? juce::Point<float>(fx + fw, start.y) : juce::Point<float>(start.x, fy);
    const juce::PathStrokeType stroke(trackWidth, juce::PathStrokeType::curved,
                                      juce::PathStrokeType::rounded);

    juce::Path track;
    track.startNewSubPath(start);
    track.lineTo(end);
    g.setColour(slider.findColour(juce::Slider::backgroundColourId));
    g.strokePath(track, stroke);

    const juce::Point<float> value = horizontal ? juce::Point<float>(sliderPos, fy + fh * 0.5f)
                                                : juce::Point<float>(fx + fw * 0.5f, sliderPos);
    juce::Path filled;
    filled.startNewSubPath(start);
    filled.lineTo(value);
    g.setColour(slider.findColour(juce::Slider::trackColourId));
    g.strokePath(filled, stroke);

    const auto t = static_cast<float>(getSliderThumbRadius(slider));
    const juce::Rectangle<float> thumb(value.x - t / 2.0f, value.y - t / 2.0f, t, t);
    g.setColour(slider.findColour(juce::Slider::thumbColourId));
    g.fillEllipse(thumb);
    g.setColour(getThemeTextColour());
    g.drawEllipse(thumb, 0.1f * t);
}

void KavaroLookAndFeelImpl::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert,
                                         const juce::Rectangle<int>&, juce::TextLayout& textLayout)
{
    // The alert lays its text out 80 pixels in from the left when it has an icon (JUCE's AlertWindow).
    constexpr int iconColumn = 80;
    constexpr float cornerSize = 4.0f;
    g.setColour(alert.findColour(juce::AlertWindow::outlineColourId));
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
        g.drawText(warning                                      ? "!"
                   : type == juce::MessageBoxIconType::InfoIcon ? "i"
                                                                : "?",
                   icon.withTrimmedTop(warning ? 10.0f : 0.0f), juce::Justification::centred, false);
    }
    g.setColour(alert.findColour(juce::AlertWindow::textColourId));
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
    g.drawRoundedRectangle(1.0f, 1.0f, juce::jmax(w - 2.0f, 0.0f), juce::jmax(h - 2.0f, 0.0f), 4.0f, 1.0f);

    juce::AttributedString s;
    s.setJustification(juce::Justification::centred);
    s.append(text, juce::Font(13.0f, juce::Font::bold), findColour(juce::TooltipWindow::textColourId));
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths(s, 400.0f);
    layout.draw(g, {0.0f, 0.0f, w, h});
}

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

void KavaroLookAndFeelImpl::drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent& header,
                                                  const juce::String& columnName, int, int width, int height,
                                                  bool isMouseOver, bool isMouseDown, int columnFlags)
{
    const auto highlight = header.findColour(juce::TableHeaderComponent::highlightColourId);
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
        triangle.addTriangle(0.0f, 0.0f, 0.5f, forwards ? -0.8f : 0.8f, 1.0f, 0.0f);
        const auto strip = area.removeFromRight(juce::jmin(height / 2, area.getWidth())).reduced(2).toFloat();
        g.setColour(juce::Colour(0x99000000));
        g.fillPath(triangle, triangle.getTransformToScaleToFit(strip, true));
    }
    g.setColour(header.findColour(juce::TableHeaderComponent::textColourId));
    g.setFont(juce::Font(static_cast<float>(height) * 0.75f, juce::Font::bold));
    g.drawFittedText(columnName, area, juce::Justification::centredLeft, 1);
}

KavaroLookAndFeelImplDocumentWindowButton::KavaroLookAndFeelImplDocumentWindowButton(
    const juce::String& name, juce::Colour glyph, juce::Colour highlight, const juce::Path& normal,
    const juce::Path& toggled)
    : juce::Button(name), glyphColour(glyph), highlightColour(highlight), normalShape(normal),
      toggledShape(toggled)
{
}

KavaroLookAndFeelImplDocumentWindowButton::~KavaroLookAndFeelImplDocumentWindowButton() = default;

void KavaroLookAndFeelImplDocumentWindowButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    juce::Colour background = juce::Colours::grey;
    if (auto* window = findParentComponentOfClass<juce::ResizableWindow>())
        if (auto* v4 = dynamic_cast<juce::LookAndFeel_V4*>(&window->getLookAndFeel()))
            background = v4->getCurrentColourScheme().getUIColour(
                juce::LookAndFeel_V4::ColourScheme::widgetBackground);
    g.fillAll(background);
    if (highlighted)
        g.fillAll((!isEnabled() || down) ? highlightColour.withAlpha(0.6f) : highlightColour);

    const int side = getHeight();
    auto glyph = juce::Rectangle<int>((getWidth() - side) / 2, 0, side, side)
                     .toFloat()
                     .reduced(0.3f * static_cast<float>(side));
    const auto& shape = getToggleState() ? toggledShape : normalShape;
    g.setColour(glyphColour);
    g.fillPath(shape, shape.getTransformToScaleToFit(glyph, true));
}
