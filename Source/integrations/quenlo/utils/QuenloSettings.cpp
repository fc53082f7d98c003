/*
 * Reads the optional settings file over the built-in defaults. The text passes a size limit and
 * the JSON bounds before it is parsed, and then each known member is checked by itself: one that
 * is missing, not a string or malformed leaves its default in place without affecting the others.
 * Failures are not reported to the caller, who simply receives the defaults.
 */
#include "QuenloSettings.h"

#include "Product.h"

#include "JsonLimits.h"
#include "pyravin_core/files/RegularFileReader.h"
#include "pyravin_core/platform/PlatformFolders.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace
{
bool isHttpsAddress(const std::string& text)
{
    // The prefix has 8 characters, so at least one more must follow; it is matched in lower case
    // only.
    return text.rfind("https://", 0) == 0 && text.size() > 8 &&
           std::none_of(text.begin(), text.end(),
                        [](unsigned char c) { return std::isspace(c) != 0 || c < 32; });
}

bool isKey(const std::string& text)
{
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

void take(const nlohmann::json& settings, const char* name, bool (*valid)(const std::string&),
          std::string& into)
{
    const auto member = settings.find(name);
    if (member != settings.end() && member->is_string() && valid(member->get<std::string>()))
        into = member->get<std::string>();
}
} // namespace

QuenloSettings QuenloSettings::loadFrom(const std::string& path)
{
    QuenloSettings settings;
    // A settings file is small; a larger one, anything but a regular file, or one beyond the JSON bounds is
    // ignored as a whole.
    std::string text;
    if (!Pyravin::RegularFileReader::read(Pyravin::String(path), static_cast<int64_t>(maxFileBytes), text)
             .success ||
        JsonLimits().check(text))
        return settings;
    // Without exceptions, a syntax error yields a discarded value, which is not an object and so
    // ends in the defaults below.
    const auto json = nlohmann::json::parse(text, nullptr, false, false);
    if (!json.is_object())
        return settings;
    take(json, "service_url", isHttpsAddress, settings.mServiceBaseUrl);
    take(json, "service_alternative_url", isHttpsAddress, settings.mServiceAlternativeBaseUrl);
    take(json, "database_key", isKey, settings.mDatabaseKey);
    take(json, "version_service_url", isHttpsAddress, settings.mVersionServiceUrl);
    take(json, "installer_base_macos", isHttpsAddress, settings.mMacInstallerBase);
    take(json, "installer_base_windows", isHttpsAddress, settings.mWindowsInstallerBase);
    return settings;
}

QuenloSettings QuenloSettings::load()
{
    const std::string folder =
        Pyravin::PlatformFolders::getFolder(Pyravin::PlatformFolders::userApplicationData);
    // With no folder the path would start at the file system's root, so no file is read.
    if (folder.empty())
        return {};
    return loadFrom(folder + "/" + Product::folder + "/quenlo_settings.json");
}
