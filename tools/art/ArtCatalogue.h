#pragma once

#include <string>
#include <vector>

namespace KavaroArt
{

/** What an image is, and so how it is painted. Film strips stack their frames vertically from row 0. */
enum class Kind
{
    Panel,        // an editor or view background with its captions
    Fade,         // the translucent vignette laid over every view
    Knob,         // a rotary knob film strip, one frame per position from minimum to maximum
    Lever,        // two-frame toggle switch: off above, on below
    Footswitch,   // two-frame stomp switch: up above, pressed below
    Led,          // two-frame indicator lamp: dark above, lit below
    PushButton,   // two-frame momentary button: released above, pressed below
    ModuleButton, // two-frame footer button with a caption: off above, lit below
    IconToggle,   // two-frame icon: off above, on below
    Icon,         // one icon
    MultiState,   // three-position rotary selector, one frame per position
    FaderThumb,   // the cap of a fader
    Cabinet,      // a loudspeaker cabinet picture
    Logo,
    Selector, // a model's thumbnail in the model selector
};

/** Which point of a caption's text its x names. */
enum class Align
{
    Centre,
    Left, // the text starts at x
    Right // the text ends at x
};

/** One caption painted into a panel: text at (x, y) of the panel's reference layout, vertically centred on
    y, `size` the font's height there. Where the room beside the neighbours is less than the text's natural
    width, `width` (not 0) is that room: the text is then printed condensed to it, keeping its height. */
struct Caption
{
    std::string text;
    float x;
    float y;
    float size = 13.0f;
    float width = 0.0f;
    Align align = Align::Centre;
};

/** A scale printed around a knob of a panel: centre and radius in the panel's reference layout. */
struct Ring
{
    float x;
    float y;
    float radius;
};

/** The look of one family of images. */
enum class Style
{
    Application, // the main window, its views and popups
    Jcm,         // black tolex, gold brushed panel, cream chicken-head knobs
    Dodud,       // grey-black tolex, silver panel, cream knobs
    DidurarivPurple,
    DidurarivGreen,
    Liverkick, // orange enclosure
    Overdrive, // green enclosure
    Ge7,       // white enclosure, faders
    GraphicEq, // dark blue rack panel
    Delay,     // teal
    Reverb,    // plum
};

struct Entry
{
    std::string archive;
    std::string name;
    Kind kind;
    Style style;
    int frames;
    int width;                     // of one frame
    int height;                    // of one frame
    std::string label;             // button caption, icon glyph name, model name
    std::vector<Caption> captions; // panels only
    std::vector<Ring> rings;       // panels only
};

/** Every image the program asks for, by archive: "Commons" and one archive per model display name. */
const std::vector<Entry>& catalogue();

/** The reference size of a panel's layout, which captions use; images are painted at twice that size. */
struct ReferenceSize
{
    int width;
    int height;
};

} // namespace KavaroArt
