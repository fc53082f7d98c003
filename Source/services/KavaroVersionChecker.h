#pragma once

#include "pyravin_core/threads/Singleton.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>

/** Asks the maker's version service once per run, on a one-shot background thread, for the latest
    published version, for the main window's update button and the update notice. Versions are compared as
    version numbers ("1.10.0" is newer than "1.9.0"). The query's thread shares the result record with the
    checker, so it never writes to a destroyed checker. */
class KavaroVersionChecker
{
public:
    /** Told on the message thread once the query of the constructor has ended, whatever its outcome. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void versionCheckFinished(const KavaroVersionChecker& checker) = 0;
    };

    /** The product's installed version, the version service from the settings, one query started. */
    KavaroVersionChecker();

    /** For tests: the given installed version and service address (the product id is appended); the query
        starts only when startQuery is set; deadlineMs bounds each query as a whole. */
    KavaroVersionChecker(juce::String installedVersion, juce::String versionServiceUrl,
                         juce::String productId, juce::String productName, int targetOS, bool startQuery,
                         int deadlineMs = timeoutMs);

    KavaroVersionChecker(const KavaroVersionChecker&) = delete;
    KavaroVersionChecker& operator=(const KavaroVersionChecker&) = delete;

    /** True while no latest version is known or the installed one is not older. */
    bool isLatest() const;
    juce::String getLatestVersion() const;
    /** The installer address of the latest version for the system the build targets; empty on systems
        without an installer download (Linux). */
    juce::String getLatestVersionDownloadURL() const;
    /** The query (the constructor's thread runs it once): one GET without redirects, ended after the
        deadline; only an answer {"version": "<version number>"} counts. */
    juce::Result refreshLatestVersion() const;

    /** Whether the constructor's query has ended (either way). */
    bool hasCheckFinished() const;
    /** Message thread. A listener added after the query has ended is not told: read hasCheckFinished and
        isLatest when adding it. */
    void addListener(Listener* listener) const;
    void removeListener(Listener* listener) const;

    const juce::String mInstalledVersion;
    const int mDeadlineMs;

    /** The whole query, from connecting to the last byte. */
    static constexpr int timeoutMs = 5000;
    static constexpr int maxAnswerBytes = 1024 * 1024;
    static constexpr int maxVersionLength = 64;

private:
    struct Latest
    {
        std::mutex mMutex;
        juce::String mVersion;
        bool mFinished = false;
    };

    /** The listeners and the checker they are told about; the posted notice reaches them only while the
        checker lives. Message thread only. */
    struct Listeners
    {
        const KavaroVersionChecker* mChecker = nullptr;
        juce::ListenerList<Listener> mList;
    };

    static juce::Result query(const juce::String& address, int deadlineMs, Latest& latest);
    /** The constructor's thread: the query, then the notice posted to the message thread. Lets no
        exception out. */
    static void runQuery(const juce::String& address, int deadlineMs, const std::shared_ptr<Latest>& latest,
                         const std::weak_ptr<Listeners>& listeners);

    std::shared_ptr<Latest> mLatest = std::make_shared<Latest>();
    std::shared_ptr<Listeners> mListeners = std::make_shared<Listeners>();
    juce::String mVersionServiceAddress;
    juce::String mProductName;
    int mTargetOS = 0;
    juce::String mMacInstallerBase;
    juce::String mWindowsInstallerBase;
};
