#pragma once

// Bank files as Python's json module reads them, for tests that check what a command stored.

#include <cstdio>
#include <filesystem>
#include <string>

namespace PyravinTest
{

/** The standard output of a shell command line. */
inline std::string shellOutput(const std::string& line)
{
    std::string out;
    if (FILE* pipe = popen(line.c_str(), "r"))
    {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

/** One metadata value of one preset as the bank file holds it, read by Python's json module: the value's
    JSON text ("null" for null). */
inline std::string storedMetadata(const std::filesystem::path& bankFile, const std::string& preset,
                                  const std::string& key)
{
    return shellOutput(
        "/usr/bin/python3 -c 'import json,sys\n"
        "bank = json.load(open(sys.argv[1]))\n"
        "for p in bank[\"Programs\"]:\n"
        "    if p[\"Name\"] == sys.argv[2]: print(json.dumps(p[\"Metadata\"][sys.argv[3]]), end=\"\")' '" +
        bankFile.string() + "' '" + preset + "' '" + key + "'");
}

/** Every entry of a banks folder in name order as Python's json module reads it: "file: bank name [preset,
    ...]" for a bank file, "name/" for a folder, joined by "; ". A file that is no JSON fails the script, so a
    temporary file left behind shows as an empty answer. */
inline std::string storedBanks(const std::filesystem::path& folder)
{
    return shellOutput("/usr/bin/python3 -c 'import json, os, sys\n"
                       "folder = sys.argv[1]\n"
                       "entries = []\n"
                       "for name in sorted(os.listdir(folder)):\n"
                       "    path = os.path.join(folder, name)\n"
                       "    if os.path.isdir(path):\n"
                       "        entries.append(name + \"/\")\n"
                       "        continue\n"
                       "    bank = json.load(open(path))\n"
                       "    presets = \", \".join(p[\"Name\"] for p in bank[\"Programs\"])\n"
                       "    entries.append(name + \": \" + bank[\"Name\"] + \" [\" + presets + \"]\")\n"
                       "print(\"; \".join(entries), end=\"\")' '" +
                       folder.string() + "'");
}

} // namespace PyravinTest
