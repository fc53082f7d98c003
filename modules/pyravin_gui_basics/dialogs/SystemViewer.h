#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace Pyravin::juce_ext
{

/** Opens a document or a web address in the desktop's viewer or browser (the user manual, an update
    download). On Linux that is xdg-open, started directly (SpawnedProcess) with the target as its single
    argument: no shell sees the text, so a path or address with blanks, quotes or ';' is passed on as it is.

    The opener's outcome is learned off the message thread: a thread of its own waits for the opener to end,
    reaps it (no process is left behind as a zombie) and hands the outcome to the message thread. */
class SystemViewer
{
public:
    /** Something that opens a target and reports, later on the message thread, whether it did (open below,
        or a stand-in). */
    using Opener =
        std::function<void(const juce::String& pathOrUrl, std::function<void(bool opened)> onOutcome)>;

    /** How long the opener may run before it counts as having opened the target: some openers return at
        once, others keep running while the viewer they started is open. */
    static constexpr int outcomeWaitMillis = 10000;

    /** The command line that opens the target: the program, then the target as one argument. */
    static juce::StringArray commandFor(const juce::String& pathOrUrl);

    /** Starts the opener and returns at once. onOutcome runs later on the message thread: false when the
        opener could not be started or ended with a failure status, true when it ended successfully or was
       still running after outcomeWaitMillis. An empty target fails at once (still reported later). */
    static void open(const juce::String& pathOrUrl, std::function<void(bool opened)> onOutcome);
};

} // namespace Pyravin::juce_ext
