#include "pyravin_gui_basics/dialogs/SystemViewer.h"

namespace Pyravin::juce_ext
{

juce::StringArray SystemViewer::commandFor(const juce::String& pathOrUrl)
{
    juce::StringArray command;
    command.add("xdg-open");
    command.add(pathOrUrl);
    return command;
}

bool SystemViewer::open(const juce::String& pathOrUrl)
{
    if (pathOrUrl.isEmpty())
        return false;
    juce::ChildProcess process;
    return process.start(commandFor(pathOrUrl), 0);
}

} // namespace Pyravin::juce_ext
