#pragma once

#include "graphics/modules/PanelControl.h"

/** The words the panels' tables are written in: the kinds of control, the marks of an unbound row, of a strip
    drawn the other way round or not and of a row without a value label, and the value displays several panels
   print alike. */
namespace PanelTables
{
using Kind = PanelControl::Kind;
constexpr int unbound = PanelControl::unbound;
constexpr bool inverted = PanelControl::invertedFrames;
/** A control that shows its strip's frames in their order (before a caption). */
constexpr bool upright = !PanelControl::invertedFrames;
/** A row without a value label (before a caption). */
constexpr PanelControl::Label noLabel{};

/** The printed 0 to 10 dial over a knob's travel. */
constexpr ValueDisplay zeroToTen{1, "", 10.0};
/** A 0 to 1 level in percent. */
constexpr ValueDisplay percent{1, "%", 100.0};
constexpr ValueDisplay milliseconds{0, "ms"};
constexpr ValueDisplay hertz{0, "Hz"};
/** A frequency in hertz written in kilohertz. */
constexpr ValueDisplay kilohertz{1, "KHz", 0.001};
} // namespace PanelTables
