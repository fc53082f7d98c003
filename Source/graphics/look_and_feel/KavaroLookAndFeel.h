#pragma once

#include "pyravin_core/threads/Singleton.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's light theme: white surfaces, black text, a grey-blue accent and a mid-grey secondary
    colour, corners whose radius follows each widget's size (0.4 x half its smaller side, at most 8), and the
    embedded Inter face as the default sans-serif typeface. */
class KavaroLookAndFeelImpl : public juce::LookAndFeel_V4
{
public:
    struct Fonts
    {
        static juce::Typeface::Ptr getDefaultFont();
        static juce::Typeface::Ptr getDefaultFontBold();
        static juce::Typeface::Ptr getDefaultFontItalic();
        static juce::Typeface::Ptr getLCDFont();
    };

    struct Properties
    {
        struct Buttons
        {
            static const juce::String FullyRounded;
            static const juce::String FontStyle;
        };
        struct ProgressBars
        {
            static const juce::String FillBackground;
        };
    };

    static const juce::Colour& getThemePrimaryColour();
    static const juce::Colour& getThemeSecondaryColour();
    static const juce::Colour& getThemeBackgroundColour();
    static const juce::Colour& getThemeTextColour();
    static float getDefaultCornerSize() { return 8.0f; }

    /** The corner radius of a widget of that size. */
    static float getCornerSizeFor(int width, int height);

    KavaroLookAndFeelImpl();
    ~KavaroLookAndFeelImpl() override;

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool highlighted, bool down) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawTextEditorOutline(juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader(juce::Graphics&, const juce::Rectangle<int>& area,
                                    const juce::String& sectionName) override;
    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;
    void drawLabel(juce::Graphics&, juce::Label&) override;
    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                          juce::Slider&) override;
    int getSliderThumbRadius(juce::Slider&) override;
    void drawTooltip(juce::Graphics&, const juce::String& text, int width, int height) override;
    /** An alert's icon, small, in the column the alert keeps free left of its text, so that it lies over
        neither the title nor a text field. */
    void drawAlertBox(juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                      juce::TextLayout&) override;
    juce::Button* createDocumentWindowButton(int buttonType) override;
    void drawTableHeaderColumn(juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                               int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                               int columnFlags) override;
};

/** Title-bar button for windows that draw their own title bar: a white glyph over the colour scheme's
    widget background, the highlight colour while the mouse is over it. */
class KavaroLookAndFeelImplDocumentWindowButton : public juce::Button
{
public:
    KavaroLookAndFeelImplDocumentWindowButton(const juce::String& name, juce::Colour glyphColour,
                                              juce::Colour highlightColour, const juce::Path& normalShape,
                                              const juce::Path& toggledShape);
    ~KavaroLookAndFeelImplDocumentWindowButton() override;

    void paintButton(juce::Graphics&, bool highlighted, bool down) override;

private:
    juce::Colour glyphColour;
    juce::Colour highlightColour;
    juce::Path normalShape;
    juce::Path toggledShape;
};

/** The one look-and-feel of the program, installed as JUCE's default by the application. */
class KavaroLookAndFeel : public KavaroLookAndFeelImpl, public Pyravin::Singleton<KavaroLookAndFeel>
{
public:
    ~KavaroLookAndFeel() override = default;

private:
    friend class Pyravin::Singleton<KavaroLookAndFeel>;
    KavaroLookAndFeel() = default;
};
