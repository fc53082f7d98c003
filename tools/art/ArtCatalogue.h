#pragma once

#include <cstdint>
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

/** How a family's panels and knobs are painted: the window's own, an amplifier head, a pedal enclosure or an
    effect rack panel. */
enum class Family
{
    Application,
    Amplifier,
    Pedal,
    Effect
};

/** The slots a panel prints for its faders: `count` slots `pitch` apart from `firstX`, from `top` down
    `length`, in `colour`; and, where `scaleLines` is not 0, that many lines of a scale from `scaleLeft` to
    `scaleRight` at the heights given. */
struct FaderSlots
{
    int count = 0;
    float firstX = 0.0f;
    float pitch = 0.0f;
    float top = 0.0f;
    float length = 0.0f;
    uint32_t colour = 0;
    int scaleLines = 0;
    float scaleLeft = 0.0f;
    float scaleRight = 0.0f;
    float scaleY[3] = {};
};

/** The look of one family of images: how its panels are painted, its colours (ARGB) and what its panels print
    beyond their captions. */
struct Look
{
    /** Tells the looks apart where images are compared by look. */
    const char* name;
    Family family;
    uint32_t body;    // tolex or enclosure
    uint32_t plate;   // control panel
    uint32_t ink;     // captions on the plate
    uint32_t knob;    // knob cap
    uint32_t pointer; // knob pointer; 0: the theme's primary colour
    bool brushed;     // brushed-metal plate
    bool chickenHead; // pointer knob
    /** An amplifier knob's printed scale: how opaque its ticks are. */
    float knobTicks = 0.8f;
    /** An amplifier's grille cloth; 0: its body a little lighter. */
    uint32_t grille = 0;
    /** An amplifier's name where it is printed on the grille. */
    uint32_t nameOnGrille = 0xffeef0f2;
    FaderSlots faderSlots = {};
};

/** The look of the main window, its views and popups. */
extern const Look applicationLook;

/** How large a model's strips are painted: the side of one frame in pixels (about twice the size at which the
    panel shows it) of its knobs, of its buttons (levers, push buttons, selectors) and of its lamps, and the
    colour its lamps light in. Footswitches and fader thumbs are alike on every panel. */
struct StripSizes
{
    int knob;
    int button;
    int lamp;
    const char* lampColour;
};

/** The look of a model's images: one row per model, row i model i's; the sizes of its strips; a second look
    where a panel comes in two (null otherwise). */
struct ModelLook
{
    int model;
    const Look* look;
    StripSizes strips;
    const Look* secondLook = nullptr;
};

/** The row of a model. */
const ModelLook& lookOf(int model);

struct Entry
{
    std::string archive;
    std::string name;
    Kind kind;
    const Look* look;
    int frames;
    int width;                     // of one frame
    int height;                    // of one frame
    std::string label;             // button caption, icon glyph name, model name
    std::vector<Caption> captions; // panels only
    std::vector<Ring> rings;       // panels only
};

/** Every image the program asks for, by archive: "Commons" and one archive per model display name, which
    holds the model's panel pictures, the strips its panel's table names (each once, in the order of the rows
    that first name it) and its thumbnail. */
const std::vector<Entry>& catalogue();

/** The reference size of a panel's layout, which captions use; images are painted at twice that size. */
struct ReferenceSize
{
    int width;
    int height;
};

} // namespace KavaroArt
