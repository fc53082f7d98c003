#pragma once

#include "engine/model/KavaroModel.h"

#include <span>

/** How a value label writes its knob's parameter: the real value of the parameter's range, as the
    processors define it, shown as offset + scale x value with that many decimals and that unit (scale 100
    shows a 0 to 1 level in percent, 0.001 hertz in kilohertz; a scale and an offset give the printed
    markings of a dial). */
struct ValueDisplay
{
    int decimals;
    const char* unit;
    double scale = 1.0;
    double offset = 0.0;
};

/** One control of a model panel, one row of the panel's table: what the control is, the strip it is drawn
    from, the model parameter it is bound to, its visible centre on the reference canvas with the scale it is
    drawn at, and the value label that writes its parameter. The panel builds, binds and places its controls
    by looping over its rows, in their order, which is the order the controls lie in from the bottom up. */
struct PanelControl
{
    enum class Kind
    {
        knob,       ///< FilmStripKnob over `frames` frames
        fader,      ///< vertical ImageSlider whose thumb travels `frames` pixels
        selector,   ///< FilmStripMultiStateButton of `frames` positions
        toggle,     ///< two-frame FilmStripToggleButton
        footswitch, ///< toggle that shows its pressed frame while held down
        lamp,       ///< toggle that only shows its parameter (disabled)
        kick        ///< momentary two-frame FilmStripKickButton
    };

    /** The value label of a knob or fader: its centre on the reference canvas and what it writes. */
    struct Label
    {
        enum class Writes
        {
            nothing, ///< the control has no label
            value,   ///< the parameter's real value through `display`
            names    ///< names the panel gives the label itself
        };
        Writes writes = Writes::nothing;
        int x = 0;
        int y = 0;
        ValueDisplay display{0, ""};
    };

    /** The parameter of a control that acts through the panel's own code (reset, channel and tap buttons,
        lamps the panel drives). */
    static constexpr int unbound = -1;
    /** The control shows its strip's frames in the other order. */
    static constexpr bool invertedFrames = true;

    /** The caption printed beside the control on the panel's picture: its text and its centre from the
        control's centre on the reference canvas; where the neighbours leave less room than the text's natural
        width, `room` (not 0) is that room, to which the text is condensed. No text: the control has none. */
    struct Caption
    {
        const char* text = nullptr;
        int dx = 0;
        int dy = 0;
        int room = 0;
    };

    /** A place where the manual's sentence says that turning the control up cuts, lifts or boosts: the words
        as the sentence writes them ("Boosts or cuts": up lifts, down cuts, around the middle setting; "Cuts":
        up takes away; "Lifts", "boosts": up adds) and the frequency in Hz it names there. */
    struct Claim
    {
        const char* words = nullptr;
        double hz = 0.0;
    };

    /** What the user manual says of the control: its sentence (null: the manual lists it not); `where` tells
        apart the controls that share a caption (a channel's row, a switch's place) and may be null;
        `positions` names a switch's settings in place of "off or on" (null: off or on; empty: a button that
        sets the parameter to one value, such as a channel button); `sets` is that parameter where the row
        itself is unbound; `caption` names a control that prints none of its own (null: the row's caption);
        `claims` are what the sentence says it cuts, lifts or boosts, where. */
    struct Manual
    {
        const char* what = nullptr;
        const char* where = nullptr;
        const char* positions = nullptr;
        int sets = unbound;
        const char* caption = nullptr;
        Claim claims[2] = {};
    };

    const char* name;
    Kind kind;
    const char* strip;
    int frames;
    int parameter;
    float scale;
    int x;
    int y;
    Label label = {};
    bool inverted = false;
    Caption caption = {};
    Manual manual = {};
};

/** A label at (x, y) writing the parameter through the display. */
constexpr PanelControl::Label valueLabelAt(int x, int y, ValueDisplay display)
{
    return {PanelControl::Label::Writes::value, x, y, display};
}

/** A label at (x, y) to which the panel gives names of its own. */
constexpr PanelControl::Label namesLabelAt(int x, int y)
{
    return {PanelControl::Label::Writes::names, x, y};
}

/** The caption text printed (dx, dy) from the control's centre, condensed to `room` where that is not 0. */
constexpr PanelControl::Caption captionAt(const char* text, int dx, int dy, int room = 0)
{
    return {text, dx, dy, room};
}

/** The manual's sentence on a control, and where its caption alone does not tell it apart, the place. */
constexpr PanelControl::Manual says(const char* what, const char* where = nullptr)
{
    return {what, where};
}

/** The manual's sentence on a switch, naming its settings. */
constexpr PanelControl::Manual saysOfSwitch(const char* what, const char* positions,
                                            const char* where = nullptr)
{
    return {what, where, positions};
}

/** What a panel is built from: its model's archive, its table of controls and, where the labels are attached
    in another order than their rows, the names of every labelled row in that order. */
struct PanelTable
{
    Kavaro::Model::Value model;
    std::span<const PanelControl> controls;
    std::span<const char* const> labelOrder = {};
};
