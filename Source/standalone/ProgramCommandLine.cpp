/*
 * Decides from the command line whether the program goes on to open its window or ends with an
 * exit code. A lone known option is answered first, anything else on the line is refused next, and
 * the X display is tested last, so the help and version texts also print where no display exists.
 * The answers go to the first stream passed in, the refusals and the display's problem to the
 * second.
 */
#include "standalone/ProgramCommandLine.h"

#include "Product.h"
#include "engine/application/PluginProperties.h"
#include "standalone/XDisplay.h"

#include <string>
#include <vector>

namespace ProgramCommandLine
{
namespace
{
// Printed to out for a help request and to err behind a refusal, so both show the same list of
// options.
constexpr const char* usage = "Usage: marrowind [--help | --version]\n"
                              "  --help     print this help and the licence, and exit\n"
                              "  --version  print the version and the licence, and exit\n"
                              "Without an option it opens its window on the X display DISPLAY names.\n";

/** The name, version, licence and warranty notice the GPL asks a program's interface to show, and the
    manual's place. */
void printAbout(std::ostream& out)
{
    out << Product::name << " " << Product::version << "\n"
        << "Copyright (C) 2026 The QVN Veloria - Marrowind developers\n"
        << "License: GPL-3.0-or-later <https://www.gnu.org/licenses/gpl-3.0.html>\n"
        << "This program comes with ABSOLUTELY NO WARRANTY.\n"
        << "This is free software, and you are welcome to redistribute it under certain conditions; see the "
           "GNU General Public License version 3 or later.\n";
    // The place the window's "?" button opens.
    const Pyravin::File manual = PluginProperties::getInstance().getApplicationManualFile();
    if (manual.existsAsFile())
        out << "User manual: " << manual.getFullPath().toStdString() << "\n";
    else
    {
        // Without the file, each place searched is printed on a line of its own, so the user can
        // see where to put it.
        out << "User manual: not installed; the program looks for it in\n";
        for (const Pyravin::File& location : PluginProperties::getApplicationManualLocations())
            out << "  " << location.getFullPath().toStdString() << "\n";
    }
}
} // namespace

std::optional<int> handle(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    // Skips the program's own name in argv[0], so argc must be at least 1.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto isHelp = [](const std::string& argument) { return argument == "--help" || argument == "-h"; };
    const auto isVersion = [](const std::string& argument) { return argument == "--version"; };
    if (arguments.size() == 1 && isHelp(arguments.front()))
    {
        out << usage << "\n";
        printAbout(out);
        return 0;
    }
    if (arguments.size() == 1 && isVersion(arguments.front()))
    {
        printAbout(out);
        return 0;
    }
    if (!arguments.empty())
    {
        // The first argument it does not know, or the second of two it knows.
        std::string refused = arguments.size() > 1 ? arguments[1] : arguments.front();
        // An unknown argument wins over the default choice: "foo --help" starts with "--help" and
        // ends with "foo", while "--help --version" keeps "--version".
        for (const std::string& argument : arguments)
            if (!isHelp(argument) && !isVersion(argument))
            {
                refused = argument;
                break;
            }
        err << "marrowind: unknown option or argument \"" << refused << "\"\n" << usage;
        return 2;
    }
    if (const std::string problem = XDisplay::problem(); !problem.empty())
    {
        err << problem << "\n";
        return 1;
    }
    return std::nullopt;
}
} // namespace ProgramCommandLine
