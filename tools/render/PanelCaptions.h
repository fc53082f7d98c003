#pragma once

#include <map>
#include <string>

namespace Pyravin::Render
{

/** A model parameter as the program's panel shows it: its caption and its range in the panel's units. */
struct PanelCaption
{
    std::string caption;
    std::string range;
};

/** The captions of the model's panel (named by its display name) by parameter index, read from a panel of
    the program's own as the user manual reads them; empty for a model without a panel, and in a build
    without the program's windows. */
std::map<int, PanelCaption> panelCaptionsOf(const std::string& modelName);

} // namespace Pyravin::Render
