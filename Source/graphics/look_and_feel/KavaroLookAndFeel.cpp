/*
 * Builds a light JUCE theme and paints its buttons, text editor outlines, labels and linear
 * sliders. The constructor packs the four theme colours into one struct, and three table functions
 * spread them over JUCE's colour IDs. The paint methods mostly read those IDs back through the
 * component's findColour, so a colour set on a single widget wins over the theme. Typefaces and
 * theme colours live in function-local statics, created on first use and shared by later callers.
 * Disabled widgets are mostly shown by halving an alpha value rather than by separate colours.
 */
#include "graphics/look_and_feel/KavaroLookAndFeel.h"

#include "graphics/look_and_feel/KavaroLookAndFeelShapes.h"
#include "graphics/resources/BinaryResourcesFonts.h"

#include <cstddef>
#include <utility>

// These strings are built during static initialisation, whose order between source files is not
// fixed, so a static initialiser in another file must not read them.
const juce::String KavaroLookAndFeelImpl::Properties::Buttons::FullyRounded = "l&f_buttons_fully_rounded";
const juce::String KavaroLookAndFeelImpl::Properties::Buttons::FontStyle = "l&f_buttons_font_style";
const juce::String KavaroLookAndFeelImpl::Properties::ProgressBars::FillBackground =
    "l&f_progress_bars_fill_background";

namespace
{
using KavaroLookAndFeelShapes::cornerOf;
using KavaroLookAndFeelShapes::insetByOne;

juce::Typeface::Ptr typefaceFrom(const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor(data, static_cast<size_t>(size));
}

// Half-transparent primary over the opaque background, so the result is opaque too: (120, 159,
// 174) over white gives about (187, 207, 214). It marks switched-on buttons, hovered combo boxes
// and selected rows.
juce::Colour tint()
{
    return KavaroLookAndFeelImpl::getThemeBackgroundColour().overlaidWith(
        KavaroLookAndFeelImpl::getThemePrimaryColour().withAlpha(0.5f));
}

// All four members have the same type, so an initialiser with two colours swapped still compiles;
// keep its order equal to the declaration.
struct Theme
{
    juce::Colour primary, secondary, background, text;
};

using ColourEntry = std::pair<int, juce::Colour>;

// Taking the table as an array reference lets the compiler deduce its length, so rows can be added
// without keeping a count. A table decayed to a pointer would not match.
template <size_t size>
void setColours(juce::LookAndFeel& lookAndFeel, const ColourEntry (&table)[size])
{
    // setColour replaces an earlier value for the same ID, so if an ID is repeated, the later row
    // wins.
    for (const auto& [id, colour] : table)
        lookAndFeel.setColour(id, colour);
}

/** Labels, lists, combo boxes and popup menus; a menu item is highlighted in a combo box's button colour. */
void setListAndMenuColours(juce::LookAndFeel& lookAndFeel, const Theme& t)
{
    const ColourEntry colours[] = {
        {juce::ResizableWindow::backgroundColourId, t.background},
        {juce::AlertWindow::textColourId, t.text},
        {juce::Label::backgroundColourId, juce::Colours::transparentBlack},
        {juce::Label::textColourId, t.text},
        {juce::Label::textWhenEditingColourId, t.text},
        {juce::ListBox::backgroundColourId, t.background},
        {juce::ListBox::textColourId, t.text},
        {juce::ListBox::outlineColourId, t.text},
        {juce::ComboBox::outlineColourId, t.secondary},
        {juce::ComboBox::backgroundColourId, t.background},
        {juce::ComboBox::buttonColourId, tint()},
        {juce::ComboBox::textColourId, t.text},
        {juce::ComboBox::arrowColourId, t.text.withAlpha(0.5f)},
        {juce::PopupMenu::backgroundColourId, t.background},
    };
    setColours(lookAndFeel, colours);
    // Reads back the value stored by the table just above, so it has to run after setColours;
    // before it, findColour would still return the colour inherited from LookAndFeel_V4.
    lookAndFeel.setColour(juce::PopupMenu::highlightedBackgroundColourId,
                          lookAndFeel.findColour(juce::ComboBox::buttonColourId));
}

/** Menu texts, buttons, sliders, tooltips, alerts, text editors, scroll bars and progress bars. */
void setControlColours(juce::LookAndFeel& lookAndFeel, const Theme& t)
{
    // Tooltips are inverted, with background-coloured text on the secondary colour. A slider's
    // background and track share one colour, so by default the thumb alone shows the value; a
    // slider needs its own track colour to make the filled part visible.
    const ColourEntry colours[] = {
        {juce::PopupMenu::highlightedTextColourId, t.text},
        {juce::PopupMenu::textColourId, t.text},
        {juce::PopupMenu::headerTextColourId, t.text.withAlpha(0.5f)},
        {juce::TextButton::buttonColourId, t.background},
        {juce::TextButton::buttonOnColourId, tint()},
        {juce::TextButton::textColourOnId, t.text},
        {juce::TextButton::textColourOffId, t.text},
        {juce::ToggleButton::textColourId, t.text},
        {juce::ToggleButton::tickColourId, t.text},
        {juce::ToggleButton::tickDisabledColourId, t.text.withAlpha(0.5f)},
        {juce::Slider::backgroundColourId, t.secondary},
        {juce::Slider::trackColourId, t.secondary},
        {juce::Slider::thumbColourId, t.primary},
        {juce::Slider::textBoxOutlineColourId, t.secondary},
        {juce::Slider::textBoxBackgroundColourId, t.background},
        {juce::Slider::textBoxHighlightColourId, t.primary},
        {juce::Slider::textBoxTextColourId, t.text},
        {juce::TooltipWindow::backgroundColourId, t.secondary},
        {juce::TooltipWindow::textColourId, t.background},
        {juce::TooltipWindow::outlineColourId, t.background},
        {juce::AlertWindow::backgroundColourId, t.background},
        {juce::TextEditor::backgroundColourId, t.background},
        {juce::TextEditor::highlightColourId, t.secondary},
        {juce::TextEditor::focusedOutlineColourId, t.primary},
        {juce::TextEditor::textColourId, t.text},
        {juce::TextEditor::outlineColourId, t.secondary},
        {juce::TextEditor::highlightedTextColourId, t.text},
        {juce::ScrollBar::thumbColourId, t.secondary},
        {juce::CaretComponent::caretColourId, t.text},
        {juce::ProgressBar::backgroundColourId, t.primary},
        {juce::ProgressBar::foregroundColourId, t.secondary},
    };
    setColours(lookAndFeel, colours);
}

/** The file chooser ("Load..."): dark names and paths on the light list and boxes, like every other text. */
void setFileChooserColours(juce::LookAndFeel& lookAndFeel, const Theme& t)
{
    // LookAndFeel_V4 starts from a dark scheme with light text, which would be unreadable on this
    // theme's white surfaces, so text and background IDs are set together here.
    const ColourEntry colours[] = {
        {juce::DirectoryContentsDisplayComponent::textColourId, t.text},
        {juce::DirectoryContentsDisplayComponent::highlightColourId, tint()},
        {juce::DirectoryContentsDisplayComponent::highlightedTextColourId, t.text},
        {juce::FileChooserDialogBox::titleTextColourId, t.text},
        {juce::FileBrowserComponent::currentPathBoxBackgroundColourId, t.background},
        {juce::FileBrowserComponent::currentPathBoxTextColourId, t.text},
        {juce::FileBrowserComponent::currentPathBoxArrowColourId, t.text.withAlpha(0.5f)},
        {juce::FileBrowserComponent::filenameBoxBackgroundColourId, t.background},
        {juce::FileBrowserComponent::filenameBoxTextColourId, t.text},
    };
    setColours(lookAndFeel, colours);
}
} // namespace

// The typeface is created on the first call and kept for the rest of the program, so the embedded
// data is not parsed at each paint. Initialising a local static is thread-safe in C++, and the
// returned pointer is reference counted. The other three font getters work the same way.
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

// Returns a reference to a local static, which stays valid after the call and is ready even when
// another static initialiser asks for it. The other theme colour getters follow the same pattern.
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

// The halves are integer divisions, so odd sizes round down: 41 x 25 gives halves 20 and 12, and a
// radius of 0.4 x 12 = 4.8. From a smaller side of 40 upwards the cap of 8 applies, and a zero
// side gives square corners.
float KavaroLookAndFeelImpl::getCornerSizeFor(int width, int height)
{
    return juce::jmin(0.4f * static_cast<float>(juce::jmin(width / 2, height / 2)), getDefaultCornerSize());
}

KavaroLookAndFeelImpl::KavaroLookAndFeelImpl()
{
    setDefaultSansSerifTypeface(Fonts::getDefaultFont());
    // Changes only the scheme entry; colour IDs that the base constructor already derived from the
    // scheme keep their values. Each channel is divided by 1 + 1.4, so 149 becomes 62, a dark
    // grey.
    getCurrentColourScheme().setUIColour(juce::LookAndFeel_V4::ColourScheme::widgetBackground,
                                         getThemeSecondaryColour().darker(1.4f));
    const Theme theme{getThemePrimaryColour(), getThemeSecondaryColour(), getThemeBackgroundColour(),
                      getThemeTextColour()};
    // No ID appears in more than one of the three tables, so these calls can run in any order.
    setListAndMenuColours(*this, theme);
    setControlColours(*this, theme);
    setFileChooserColours(*this, theme);
}

KavaroLookAndFeelImpl::~KavaroLookAndFeelImpl() = default;

// Ignores the colour passed in and takes both colours from the button's own IDs. The state is laid
// over the base colour, then the shape is filled and outlined.
void KavaroLookAndFeelImpl::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                 bool highlighted, bool down)
{
    const auto base = button.findColour(juce::TextButton::buttonColourId);
    const auto on = button.findColour(juce::TextButton::buttonOnColourId);
    const bool enabled = button.isEnabled();
    juce::Colour body = base;
    // The order of the tests sets the priority: pressed beats toggled, and toggled beats hovered.
    // With the default colours the red channel is about 150 when pressed, 187 when toggled and 204
    // when hovered, against 255 at rest. Disabled buttons get a weaker overlay. contrasting(0.2f)
    // mixes in 20% black or white, whichever stands out, while an amount of 0 leaves the colour
    // practically unchanged.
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
    // Buttons borrow the combo box outline ID, so changing that colour on the theme changes both
    // kinds of border.
    const auto outline = button.findColour(juce::ComboBox::outlineColourId);
    // Buttons joined side by side need square corners where they touch, and fillRoundedRectangle
    // can only round all four, hence the path. The middle one of three joined buttons gets no
    // round corner at all. Connections at the top or bottom are not considered.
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
    // Text takes 60% of the button's height, up to 16: a height of 20 gives 12, and the cap
    // applies from about 27. The font must be set before the side margin is worked out below,
    // which reads it back from the graphics context.
    g.setFont(font.withHeight(juce::jmin(0.6f * static_cast<float>(button.getHeight()), 16.0f)));
    const auto colourId =
        button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    g.setColour(button.findColour(colourId).withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));
    const int v = juce::jmin(4, button.proportionOfHeight(0.3f));
    // For an 80 x 24 button the font is 14.4 high, so i = min(24 / 4, 9) = 6 and v = min(4, 7) =
    // 4, leaving 68 x 16 for the text.
    const int i = juce::jmin(juce::jmin(button.getWidth(), button.getHeight()) / 4,
                             juce::roundToInt(0.6f * g.getCurrentFont().getHeight()));
    // The margin is at most a quarter of the width, so this fails only when the button has no
    // width.
    if (button.getWidth() - 2 * i > 0)
        g.drawFittedText(button.getButtonText(), i, v, button.getWidth() - 2 * i, button.getHeight() - 2 * v,
                         juce::Justification::centred, 2);
}

void KavaroLookAndFeelImpl::drawTextEditorOutline(juce::Graphics& g, int width, int height,
                                                  juce::TextEditor& editor)
{
    // Editors placed directly in an alert window and disabled editors get no outline from this
    // method.
    if (dynamic_cast<juce::AlertWindow*>(editor.getParentComponent()) != nullptr || !editor.isEnabled())
        return;
    // Passing true also counts focus held by a child component. A read-only editor keeps the plain
    // outline even when focused, since it takes no typing.
    const bool focused = editor.hasKeyboardFocus(true) && !editor.isReadOnly();
    g.setColour(editor.findColour(focused ? juce::TextEditor::focusedOutlineColourId
                                          : juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height),
                           cornerOf(editor), 1.0f);
}

void KavaroLookAndFeelImpl::drawLabel(juce::Graphics& g, juce::Label& label)
{
    const float radius = cornerOf(label);
    const auto area = insetByOne(label);
    g.setColour(label.findColour(juce::Label::backgroundColourId));
    g.fillRoundedRectangle(area, radius);
    // While the label is being edited its text editor shows the text, so drawing it here too would
    // put two copies on top of each other. Each branch ends by setting the colour that the shared
    // outline call below uses.
    if (!label.isBeingEdited())
    {
        const float alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = getLabelFont(label);
        g.setColour(label.findColour(juce::Label::textColourId).withMultipliedAlpha(alpha));
        g.setFont(font);
        const auto textArea = getLabelBorderSize(label).subtractedFrom(label.getLocalBounds());
        // As many whole lines as fit, but at least one: a 40 pixel high area with a 15 pixel font
        // allows 2 lines, and a 10 pixel area still allows 1.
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

// Measured across the slider's direction of travel and rounded down: 10 pixels give 8, and from 15
// pixels upwards the result is 12. drawLinearSlider uses this number as the thumb's full width.
int KavaroLookAndFeelImpl::getSliderThumbRadius(juce::Slider& slider)
{
    const int extent = slider.isHorizontal() ? slider.getHeight() : slider.getWidth();
    return juce::jmin(12, static_cast<int>(0.85f * static_cast<float>(extent)));
}

void KavaroLookAndFeelImpl::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height,
                                             float sliderPos, float minSliderPos, float maxSliderPos,
                                             juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Bars and sliders with two or three values go to the base class, as the code below draws one
    // thumb and never looks at the minimum and maximum positions.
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
    // A quarter of the slider's thickness, up to 6: a thickness of 16 gives a track of 4, and from
    // 24 on it stays at 6.
    const float trackWidth = juce::jmin(6.0f, horizontal ? fh * 0.25f : fw * 0.25f);
    // The start is the low end of the range: left when horizontal, bottom when vertical, because y
    // grows downwards. The filled part is drawn from here to the value, so swapping the ends would
    // fill the wrong side.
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

    // sliderPos is already a pixel position in the same coordinates as x and y, so no offset is
    // added. The paint order matters: whole track, filled part, then the thumb on top.
    const juce::Point<float> value = horizontal ? juce::Point<float>(sliderPos, fy + fh * 0.5f)
                                                : juce::Point<float>(fx + fw * 0.5f, sliderPos);
    juce::Path filled;
    filled.startNewSubPath(start);
    filled.lineTo(value);
    g.setColour(slider.findColour(juce::Slider::trackColourId));
    g.strokePath(filled, stroke);

    // t is a diameter here: 12 gives a circle 12 pixels across, centred on the value, with an
    // outline 1.2 pixels thick.
    const auto t = static_cast<float>(getSliderThumbRadius(slider));
    const juce::Rectangle<float> thumb(value.x - t / 2.0f, value.y - t / 2.0f, t, t);
    g.setColour(slider.findColour(juce::Slider::thumbColourId));
    g.fillEllipse(thumb);
    // The outline comes straight from the theme, so a colour set on the slider itself does not
    // affect it.
    g.setColour(getThemeTextColour());
    g.drawEllipse(thumb, 0.1f * t);
}
