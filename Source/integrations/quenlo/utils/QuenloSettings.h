#pragma once

#include <cstddef>
#include <string>

/** The settings of the service layer. Each has a built-in default and may be changed in the settings file
    "quenlo_settings.json" of the product folder below the per-user application data folder (an object with
    the members named below); a value of the wrong form is ignored. */
struct QuenloSettings
{
    std::string mServiceBaseUrl = "https://quenlo.qvn.example";                ///< "service_url"
    std::string mServiceAlternativeBaseUrl = "https://quenlo-alt.qvn.example"; ///< "service_alternative_url"
    /// "database_key": 64 hexadecimal characters, the key of the local database.
    std::string mDatabaseKey = "5d1e0c7a9b3f48e2a6c4d8f01b7e2a93c5f6d0e4b8a21c7f39e5d4a6b0c8f217";
    /// "version_service_url": the version service; the product's internal id is appended.
    std::string mVersionServiceUrl = "https://license.qvn.example/license_service/api/version/";
    std::string mMacInstallerBase = "https://downloads.qvn.example/mac/"; ///< "installer_base_macos"
    std::string mWindowsInstallerBase =
        "https://downloads.qvn.example/windows/"; ///< "installer_base_windows"

    /** The defaults, changed by the settings file when there is one. */
    static QuenloSettings load();
    /** The same from the given file (tests). */
    static QuenloSettings loadFrom(const std::string& path);

    static constexpr size_t maxFileBytes = 1024 * 1024;
};
