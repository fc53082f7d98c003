/*
 * Supplies the shared inputs of the bank and MIDI tests: an application descriptor, a prototype
 * program, JSON helpers and ready-made bank text. descriptor and prototype describe the same
 * application with three parameters, and the text builders use the same application name and
 * parameter names, so their output loads into banks made from the two. programText gives one
 * program, and bankText wraps a list of them.
 */
#pragma once

#include "pyravin_components/banks/ApplicationDescriptor.h"
#include "pyravin_components/programs/Program.h"
#include "pyravin_core/json/JSONParser.h"
#include "pyravin_core/json/JSONSerializer.h"
#include "pyravin_core/variant/NamedVariantSet.h"

#include "FileContents.h"
#include "TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace BankFixtures
{

/** The application as the banks see it, with three parameters. */
inline const Pyravin::ApplicationDescriptor& descriptor()
{
    // Built once, at the first call, and kept until the program ends, so banks can be given its
    // address.
    static const Pyravin::ApplicationDescriptor instance = []
    {
        Pyravin::ApplicationDescriptor d;
        d.setName("QVN Veloria - Marrowind");
        d.setVendor("Quorvane");
        // A bank created with this descriptor is written with version 1220, the default of the
        // text builders below.
        d.setVersionFromString("1.2.2");
        d.setNumParameters(3);
        return d;
    }();
    return instance;
}

/** A prototype with named parameters and two metadata entries. */
inline Pyravin::Program prototype()
{
    // Returned by value, so a test can change its program without affecting another.
    Pyravin::Program p(Pyravin::String("Default"), 3, Pyravin::String("QVN Veloria - Marrowind"),
                       Pyravin::String::null);
    const char* names[] = {"Input Level", "AMP P12", "Output Level"};
    // Each default is 0.5, so values such as 0.25 or 0.8 in the tests stand out from it.
    for (int i = 0; i < 3; ++i)
        p.registerParameter(i, Pyravin::String(names[i]), 0.5f, Pyravin::Range<float>{});
    p.registerMetadata(Pyravin::String("Stompbox 1"), Pyravin::Variant());
    p.registerMetadata(Pyravin::String("MIDI Bindings"), Pyravin::Variant());
    return p;
}

inline Pyravin::Variant parse(const std::string& text)
{
    Pyravin::Variant v;
    Pyravin::JSONParser::parse(Pyravin::String(text.c_str()), v);
    return v;
}

// Tests compare values through this text, so member order and number format count as well.
inline std::string serialize(const Pyravin::Variant& v)
{
    return Pyravin::JSONSerializer::serialize(v).toStdString();
}

/** A bank file's text with the given programs and "Default Program" member text. */
inline std::string bankText(const std::string& programs, const std::string& defaultProgram,
                            const std::string& applicationName = "QVN Veloria - Marrowind",
                            int version = 1220)
{
    // The programs text must be a complete JSON array, brackets included. An empty default program
    // leaves that member out altogether. Names are inserted unescaped.
    return "{ \"Name\" : \"Test\", \"Application\" : { \"Name\" : \"" + applicationName +
           "\", \"Vendor\" : \"Quorvane\", \"Version\" : \"1.2.2\" }, \"Attributes\" : { \"Read Only\" : "
           "false, "
           "\"Version\" : " +
           std::to_string(version) + " }, \"Programs\" : " + programs +
           (defaultProgram.empty() ? "" : ", \"Default Program\" : " + defaultProgram) + " }";
}

inline std::string programText(const std::string& name, double amp = 0.25, int version = 1220)
{
    // Only "AMP P12" is given a value, and there is no "Metadata" member. std::to_string prints
    // six decimals, so 0.25 is written as 0.250000.
    return "{ \"Model\" : null, \"Name\" : \"" + name +
           "\", \"Author\" : null, \"Attributes\" : { \"Read Only\" : false, \"Copyable\" : true, \"Bank\" : "
           "\"Test\", \"Version\" : " +
           std::to_string(version) + " }, \"Parameters\" : [ { \"AMP P12\" : " + std::to_string(amp) +
           " } ] }";
}

} // namespace BankFixtures
