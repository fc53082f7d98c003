#pragma once

// The manual's lists of controls: each control of a model panel or of the cabinet view by the caption
// printed beside it, with the range its value label writes (read from the panel or view itself) and one line
// on what it does; for a model, then the stored settings that no control of its panel sets.

#include "engine/model/KavaroModel.h"
#include "engine/slots/KavaroModule.h"
#include "graphics/modules/KavaroModuleEditor.h"
#include "graphics/modules/PanelControl.h"
#include "graphics/views/cabinet/CabinetComponent.h"

#include <juce_core/juce_core.h>

#include <span>
#include <vector>

namespace ManualControls
{
/** A place where a control's line says that turning the control up cuts, lifts or boosts (the panel's table
    gives it with the control's sentence). */
using Claim = PanelControl::Claim;

/** One control as the manual describes it, read from its row of the panel's table. The caption is the panel's
   printed one; `where` tells apart the controls that share a caption (a channel's row, a switch's place) and
   may be null; `parameter` is the model parameter the control sets, or PanelControl::unbound for a button
   that acts on no stored setting; `positions` names a switch's settings in place of "off or on" (null: off or
   on; empty: a button that sets the parameter to one value, such as a channel button); `claims` are what its
   line says it cuts, lifts or boosts, where (a line without such words has none). */
struct Control
{
    const char* caption;
    const char* where;
    int parameter;
    const char* what;
    const char* positions = nullptr;
    Claim claims[2] = {};
};

/** The lines of the manual's source for one model's panel: "- CAPTION (where): range. What it does." per
    control, with a paragraph before them on what the panel holds apart from its captioned controls and one
    after them naming the stored settings without a control. Empty when the manual has no list for the
    model. */
juce::String controlListOf(Kavaro::Model::Value model, KavaroModuleEditor& panel,
                           const KavaroModule::Instance& instance);

/** The lines of the manual's source for the cabinet view: each control of a cabinet by its caption, with the
    range its value label or text box writes and what it does, then the link buttons and the blend. */
juce::String cabinetControlListOf(CabinetComponent& view);

/** The parameters the manual's list for the model describes, in its order. */
std::vector<int> listedParameters(Kavaro::Model::Value model);

/** The controls of the manual's list for the model, in its order; empty when it has none. */
std::span<const Control> controlsOf(Kavaro::Model::Value model);

/** The paragraph before the model's list (what the list leaves to words), or null. */
const char* aboutOf(Kavaro::Model::Value model);

/** The caption under the manual's picture of the model's panel (never its name alone: the heading above
    it says that). */
juce::String pictureCaptionOf(Kavaro::Model::Value model);

/** The control name of a list line the manual writes ("- NAME (where): ..." or "- NAME: ..."), or empty
    when the line is no list item. */
juce::String nameInLine(const juce::String& line);
} // namespace ManualControls

namespace ManualControls
{
/** One parameter of a model as its panel shows it: the caption (with its place, as the manual lists it) and
    the range its value label writes, a switch's positions, or "off or on". */
struct CaptionedParameter
{
    int parameter;
    juce::String caption;
    juce::String range;
};

/** The parameters the manual's list for the model names, in its order (the uncaptioned footswitch first, as
    "footswitch"), each with its caption and its range read from the panel. */
std::vector<CaptionedParameter> captionedParametersOf(Kavaro::Model::Value model, KavaroModuleEditor& panel);
} // namespace ManualControls
