// Writes the transfer-curve tables of a push-pull output stage as a C++ header.
//
//   pentode-curves --type N --components c0,...,c8 [--pull-components c0,...,c8]
//                  --namespace Space --prefix name --output file.h
//
// N is the row of the valve table (0 EL34, 1 6L6GC, up to 6); the components are the
// first nine stage values (plate and screen supply, grid, screen, plate-load, cathode
// resistor, AC plate and cathode loads, Miller capacitance); the pull valve takes the
// push valve's components unless given its own.

#include "devices/stages/PentodeCurveGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

using namespace Pyravin;

namespace
{
[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "pentode-curves: %s\n", message.c_str());
    std::exit(2);
}

PentodeStageComponents parseComponents(const std::string& text)
{
    double values[9];
    std::stringstream stream(text);
    std::string item;
    int count = 0;
    while (std::getline(stream, item, ','))
    {
        if (count == 9)
            fail("more than nine component values in '" + text + "'");
        char* end = nullptr;
        values[count] = std::strtod(item.c_str(), &end);
        if (item.empty() || *end != '\0')
            fail("not a number: '" + item + "'");
        if (count < 6 && !(values[count] > 0.0))
            fail("supplies and resistors must be positive: '" + item + "'");
        ++count;
    }
    if (count != 9)
        fail("nine component values expected in '" + text + "'");
    return {values[0], values[1], values[2], values[3], values[4],
            values[5], values[6], values[7], values[8]};
}
} // namespace

int main(int argc, char** argv)
{
    std::map<std::string, std::string> options;
    for (int i = 1; i < argc; i += 2)
    {
        const std::string key = argv[i];
        if (key.rfind("--", 0) != 0 || i + 1 >= argc)
            fail("usage: --type N --components c0,...,c8 [--pull-components c0,...,c8] --namespace Space "
                 "--prefix name --output file.h");
        options[key.substr(2)] = argv[i + 1];
    }
    for (const char* required : {"type", "components", "namespace", "prefix", "output"})
        if (options.count(required) == 0)
            fail(std::string("missing --") + required);

    const int type = std::atoi(options["type"].c_str());
    if (type < 0 || type >= PentodeType::numTypes || options["type"] != std::to_string(type))
        fail("type must be a valve-table row from 0 to 6");

    PushPullPentodeCoupledStagesComponents components;
    components.push = parseComponents(options["components"]);
    components.pull =
        options.count("pull-components") ? parseComponents(options["pull-components"]) : components.push;

    const auto tables =
        PentodeCurveGenerator::generatePushPull(static_cast<PentodeType::Value>(type), components);

    std::ostringstream text;
    PentodeCurveGenerator::writeHeader(text, tables, options["namespace"], options["prefix"],
                                       "Output-valve curves of valve type " + options["type"] +
                                           ", components " + options["components"] + ".");
    std::ofstream file(options["output"], std::ios::binary);
    file << text.str();
    file.close();
    if (!file)
        fail("cannot write " + options["output"]);
    return 0;
}
