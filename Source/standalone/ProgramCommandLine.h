#pragma once

#include <optional>
#include <ostream>

/** The program's command line, read before JUCE starts its desktop or an audio device: "--help" and
    "--version" print what they tell and end the program, anything else is refused with the usage, and a start
    without an X display that opens ends with a line that says so. */
namespace ProgramCommandLine
{
/** The exit code when the program ends here (0 after --help or --version, 2 for an argument it does not know,
    1 when no X display can be opened); empty when the window is to open. */
std::optional<int> handle(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
} // namespace ProgramCommandLine
