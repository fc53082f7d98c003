// A build without the program's windows has no panels to read: the render tool names the parameters only.

#include "render/PanelCaptions.h"

namespace Pyravin::Render
{

std::map<int, PanelCaption> panelCaptionsOf(const std::string&)
{
    return {};
}

} // namespace Pyravin::Render
