#pragma once

#include "pyravin_core/threads/Singleton.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>

/** Asks the maker's version service once per run, on a one-shot background thread, for the latest
    published version, for the main window's update button and the update notice. Versions are compared as
    version numbers ("1.10.0" is newer than "1.9.0"). The query's thread shares the result record with the
    checker, so it never writes to a destroyed checker. */
class KavaroVersionChecker
{
public:
    /** The product's installed version, the version service from the settings, one query started. */
    KavaroVersionChecker();

    /** For tests: the given installed version and service address (the product id is appended); the query
        starts only when startQuery is set. */
    KavaroVersionChecker(juce::String installedVersion, juce::String versionServiceUrl,
                         juce::String productId, juce::String productName, int targetOS, bool startQuery);

    /** True while no latest version is known or the installed one is not older. */
    bool isLatest() const;
    juce::String getLatestVersion() const;
    /** The installer address of the latest version for the system the build targets; empty on systems
        without an installer download (Linux). */
    juce::String getLatestVersionDownloadURL() const;
    /** The query (the constructor's thread runs it once). */
    juce::Result refreshLatestVersion() const;

    const juce::String mInstalledVersion;

    static constexpr int timeoutMs = 5000;

private:
    struct Latest
    {
        std::mutex mMutex;
        juce::String mVersion;
    };

    static juce::Result query(const juce::String& address, Latest& latest);

    std::shared_ptr<Latest> mLatest = std::make_shared<Latest>();
    juce::String mVersionServiceAddress;
    juce::String mProductName;
    int mTargetOS = 0;
    juce::String mMacInstallerBase;
    juce::String mWindowsInstallerBase;
};
