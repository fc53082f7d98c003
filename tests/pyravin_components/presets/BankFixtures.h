#pragma once

#include "pyravin_components/banks/ApplicationDescriptor.h"
#include "pyravin_components/programs/Program.h"
#include "pyravin_core/json/JSONParser.h"
#include "pyravin_core/json/JSONSerializer.h"
#include "pyravin_core/variant/NamedVariantSet.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace BankFixtures
{

/** The application as the banks see it, with three parameters. */
inline const Pyravin::ApplicationDescriptor& descriptor()
{
    static const Pyravin::ApplicationDescriptor instance(
        Pyravin::String("QVN Veloria - Marrowind"), Pyravin::String(""), Pyravin::String("Quorvane"),
        Pyravin::String("1.2.2"), 3, Pyravin::File(Pyravin::String("/nonexistent/Banks")));
    return instance;
}

/** A prototype with named parameters and two metadata entries. */
inline Pyravin::Program prototype()
{
    Pyravin::Program p(Pyravin::String("Default"), 3, Pyravin::String("QVN Veloria - Marrowind"),
                       Pyravin::String::null);
    const char* names[] = {"Input Level", "AMP P12", "Output Level"};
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

inline std::string serialize(const Pyravin::Variant& v)
{
    return Pyravin::JSONSerializer::serialize(v).toStdString();
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

/** A fresh folder below the system's temporary folder, removed at the end. */
struct TemporaryFolder
{
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pyravin-presets-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            path = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

/** The exit code of body run in a child process with the folder read-only. Root ignores permission bits, so a
    child running as root becomes an ordinary user first (exit code 2 when it cannot). -1 when the folder
    cannot be made read-only or the child does not end normally. The folder is writable again afterwards. */
template <typename Body>
int exitCodeInReadOnlyFolder(const TemporaryFolder& folder, Body&& body)
{
    if (::chmod(folder.path.c_str(), 0555) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0)
    {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        ::_exit(body());
    }
    int status = 0;
    const bool waited = child > 0 && ::waitpid(child, &status, 0) == child;
    ::chmod(folder.path.c_str(), 0700);
    return waited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/** A bank file's text with the given programs and "Default Program" member text. */
inline std::string bankText(const std::string& programs, const std::string& defaultProgram,
                            const std::string& applicationName = "QVN Veloria - Marrowind",
                            int version = 1220)
{
    return "{ \"Name\" : \"Test\", \"Application\" : { \"Name\" : \"" + applicationName +
           "\", \"Vendor\" : \"Quorvane\", \"Version\" : \"1.2.2\" }, \"Attributes\" : { \"Read Only\" : "
           "false, "
           "\"Version\" : " +
           std::to_string(version) + " }, \"Programs\" : " + programs +
           (defaultProgram.empty() ? "" : ", \"Default Program\" : " + defaultProgram) + " }";
}

inline std::string programText(const std::string& name, double amp = 0.25, int version = 1220)
{
    return "{ \"Model\" : null, \"Name\" : \"" + name +
           "\", \"Author\" : null, \"Attributes\" : { \"Read Only\" : false, \"Copyable\" : true, \"Bank\" : "
           "\"Test\", \"Version\" : " +
           std::to_string(version) + " }, \"Parameters\" : [ { \"AMP P12\" : " + std::to_string(amp) +
           " } ] }";
}

} // namespace BankFixtures
