// Writes the transfer-curve tables of a push-pull output stage as a C++ header.
//
//   pentode-curves --type N --components c0,...,c8 [--pull-components c0,...,c8]
//                  [--CURVE points[,first,zero,last[,bias,atBias]]]...
//                  --namespace Space --prefix name --output file.h
//
// N is the row of the valve table (0 EL34, 1 6L6GC, up to 6); the components are the
// first nine stage values (plate and screen supply, grid, screen, plate-load, cathode
// resistor, AC plate and cathode loads, Miller capacitance); the pull valve takes the
// push valve's components unless given its own.
//
// CURVE is one of plate-voltage-push, screen-current-push, grid-current-push and the same
// with -pull: that curve keeps its first points rows and, with the values after them, takes
// exactly these values at its first row, at 0 V, at its last row and at the bias drive.
// The plate-voltage and screen-current curves of one side share their x, so they keep the
// same number of rows.

#include "devices/stages/PentodeCurveGenerator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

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

PentodeCurveGenerator::CurveCut parseCut(const std::string& text)
{
    std::vector<double> values;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ','))
    {
        char* end = nullptr;
        values.push_back(std::strtod(item.c_str(), &end));
        if (item.empty() || *end != '\0')
            fail("not a number: '" + item + "'");
    }
    if (values.size() != 1 && values.size() != 4 && values.size() != 6)
        fail("a curve takes points, points,first,zero,last or points,first,zero,last,bias,atBias: '" + text +
             "'");
    if (!(values[0] >= 1.0) || values[0] != static_cast<double>(static_cast<int>(values[0])))
        fail("points must be a positive whole number: '" + text + "'");
    PentodeCurveGenerator::CurveCut cut;
    cut.points = static_cast<int>(values[0]);
    cut.anchored = values.size() >= 4;
    if (cut.anchored)
    {
        cut.yAtFirst = values[1];
        cut.yAtZero = values[2];
        cut.yAtLast = values[3];
    }
    cut.hasRowAtBias = values.size() == 6;
    if (cut.hasRowAtBias)
    {
        cut.bias = values[4];
        cut.yAtBias = values[5];
    }
    return cut;
}

/** Cuts and anchors the curves of one side named in the options. */
void cutSide(std::map<std::string, std::string>& options, const std::string& side,
             PentodeStageCurveTables& tables)
{
    const auto cutOf = [&](const std::string& curve) -> std::optional<PentodeCurveGenerator::CurveCut>
    {
        const auto found = options.find(curve + "-" + side);
        if (found == options.end())
            return std::nullopt;
        return parseCut(found->second);
    };
    if (const auto cut = cutOf("grid-current"))
        PentodeCurveGenerator::cutAndAnchor(tables.gridCurrentX, tables.gridCurrent, *cut);

    const auto plate = cutOf("plate-voltage");
    const auto screen = cutOf("screen-current");
    if (plate.has_value() != screen.has_value() || (plate && plate->points != screen->points))
        fail("plate-voltage-" + side + " and screen-current-" + side + " keep the same number of rows");
    if (!plate)
        return;
    std::vector<double> screenX = tables.x;
    PentodeCurveGenerator::cutAndAnchor(tables.x, tables.outputVoltage, *plate);
    PentodeCurveGenerator::cutAndAnchor(screenX, tables.screenCurrent, *screen);
}
} // namespace

int main(int argc, char** argv)
{
    std::map<std::string, std::string> options;
    for (int i = 1; i < argc; i += 2)
    {
        const std::string key = argv[i];
        if (key.rfind("--", 0) != 0 || i + 1 >= argc)
            fail("usage: --type N --components c0,...,c8 [--pull-components c0,...,c8] "
                 "[--CURVE points[,first,zero,last[,bias,atBias]]]... --namespace Space --prefix name "
                 "--output file.h");
        options[key.substr(2)] = argv[i + 1];
    }
    static const char* const known[] = {"type",
                                        "components",
                                        "pull-components",
                                        "namespace",
                                        "prefix",
                                        "output",
                                        "plate-voltage-push",
                                        "screen-current-push",
                                        "grid-current-push",
                                        "plate-voltage-pull",
                                        "screen-current-pull",
                                        "grid-current-pull"};
    for (const auto& [key, value] : options)
        if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return key == k; }) ==
            std::end(known))
            fail("unknown option --" + key);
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

    auto tables = PentodeCurveGenerator::generatePushPull(static_cast<PentodeType::Value>(type), components);
    cutSide(options, "push", tables.push);
    cutSide(options, "pull", tables.pull);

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
