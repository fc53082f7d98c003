/*
 * Asks the version service for the newest version and compares it with the installed one. The
 * constructor can start a detached thread that runs query, marks the shared record finished and
 * then posts a notice to the listeners; refreshLatestVersion runs the same query on the caller's
 * thread. The record's mutex guards the version and the finished flag between these threads. A
 * failed query leaves the stored version as it was, and while none is stored isLatest answers
 * true.
 */
#include "services/KavaroVersionChecker.h"

#include "engine/application/PluginProperties.h"
#include "integrations/quenlo/api/BoundedRequest.h"
#include "integrations/quenlo/api/OutsideJson.h"
#include "integrations/quenlo/utils/QuenloSettings.h"
#include "integrations/quenlo/utils/VersionNumber.h"
#include "pyravin_core/platform/CompilationInfo.h"
#include "pyravin_core/text/JuceStringBridge.h"

#include <iostream>
#include <thread>

KavaroVersionChecker::KavaroVersionChecker()
    : KavaroVersionChecker(PluginProperties::getInstance().getInternalVersion().toJuceString(),
                           juce::String(QuenloSettings::load().mVersionServiceUrl),
                           PluginProperties::getInstance().getInternalId().toJuceString(),
                           PluginProperties::getInstance().getName().toJuceString(),
                           Pyravin::CompilationInfo::getTargetOS(), true)
{
}

// The product id is appended to the service address as it stands, so that address has to end with
// its own separator.
KavaroVersionChecker::KavaroVersionChecker(juce::String installedVersion, juce::String versionServiceUrl,
                                           juce::String productId, juce::String productName, int targetOS,
                                           bool startQuery, int deadlineMs)
    : mInstalledVersion(std::move(installedVersion)), mDeadlineMs(deadlineMs),
      mVersionServiceAddress(versionServiceUrl + productId), mProductName(std::move(productName)),
      mTargetOS(targetOS)
{
    const auto settings = QuenloSettings::load();
    mMacInstallerBase = settings.mMacInstallerBase;
    mWindowsInstallerBase = settings.mWindowsInstallerBase;
    // Set before the thread starts, because the notice to the listeners passes this pointer on.
    mListeners->mChecker = this;
    if (startQuery)
    {
        // The thread holds the result record, not the checker: a query still waiting for the network at exit
        // writes into a record that outlives the checker.
        std::thread(runQuery, mVersionServiceAddress, mDeadlineMs, mLatest,
                    std::weak_ptr<Listeners>(mListeners))
            .detach();
    }
}

void KavaroVersionChecker::runQuery(const juce::String& address, int deadlineMs,
                                    const std::shared_ptr<Latest>& latest,
                                    const std::weak_ptr<Listeners>& listeners)
{
    try
    {
        // The returned result is dropped here; a failure shows only in that no new version is
        // stored.
        query(address, deadlineMs, *latest);
    }
    catch (const std::exception& error)
    {
        std::cout << "Version check: " << error.what() << std::endl;
    }
    {
        // Set after failures too, so finished means ended, not succeeded. It comes before the
        // notice, so a listener that asks hasCheckFinished gets true, and the lock is released
        // before anything is posted.
        const std::lock_guard<std::mutex> lock(latest->mMutex);
        latest->mFinished = true;
    }
    try
    {
        // Without a message loop (the program is ending) the notice is dropped.
        juce::MessageManager::callAsync(
            [listeners]
            {
                // Runs on the message thread. If the listener record is gone by then, lock() gives
                // null and nobody is called; otherwise the record is kept alive during the calls.
                if (const auto live = listeners.lock())
                    live->mList.call([&live](Listener& listener)
                                     { listener.versionCheckFinished(*live->mChecker); });
            });
    }
    catch (const std::exception& error)
    {
        std::cout << "Version check: " << error.what() << std::endl;
    }
}

bool KavaroVersionChecker::hasCheckFinished() const
{
    const std::lock_guard<std::mutex> lock(mLatest->mMutex);
    return mLatest->mFinished;
}

void KavaroVersionChecker::addListener(Listener* listener) const
{
    mListeners->mList.add(listener);
}

void KavaroVersionChecker::removeListener(Listener* listener) const
{
    mListeners->mList.remove(listener);
}

// Blocks the caller until the query ends. It neither sets the finished flag nor notifies
// listeners; the outcome is the returned result.
juce::Result KavaroVersionChecker::refreshLatestVersion() const
{
    return query(mVersionServiceAddress, mDeadlineMs, *mLatest);
}

juce::Result KavaroVersionChecker::query(const juce::String& address, int deadlineMs, Latest& latest)
{
    BoundedRequest::Options options;
    options.mExtraHeaders = "Content-Type: application/json";
    options.mCommand = "GET";
    // The same limit applies to connecting and to the whole request, so a slow connection uses up
    // the time left for the answer.
    options.mConnectionTimeoutMs = deadlineMs;
    options.mDeadlineMs = deadlineMs;
    options.mMaxBodyBytes = maxAnswerBytes;
    // No redirects: the version service answers itself, never through another address.
    const auto answer = BoundedRequest::perform(juce::URL(address), options);
    if (answer.mOutcome == BoundedRequest::Outcome::connectionFailed)
        return juce::Result::fail("Server replied with error");
    if (!answer.isComplete())
        return juce::Result::fail("Version check: " + answer.describe());

    juce::var parsed;
    // An answer that is valid JSON but no object, such as a list, has no dynamic object and is
    // refused here.
    if (answer.mStatus != 200 || parseOutsideJson(answer.mBody, parsed).failed() ||
        parsed.getDynamicObject() == nullptr)
        return juce::Result::fail("Unexpected response from server");
    const juce::var version = parsed.getProperty("version", juce::var());
    // Only a short text is taken as the version; an object, a list or a number is no version (and would
    // otherwise be shown as whatever its text form happens to be). No version at all means none is known.
    const bool none = version.isVoid() || version.isUndefined();
    // Separators and line breaks are refused because the text later becomes part of the
    // installer's file name in the download address.
    if (!none && (!version.isString() || version.toString().length() > maxVersionLength ||
                  version.toString().containsAnyOf("\r\n\t/\\")))
        return juce::Result::fail("Unexpected response from server");

    // Locked only after the network and parsing work, so readers of the version never wait for the
    // service. An answer without a version stores an empty text over an earlier one.
    const std::lock_guard<std::mutex> lock(latest.mMutex);
    latest.mVersion = version.toString();
    return juce::Result::ok();
}

juce::String KavaroVersionChecker::getLatestVersion() const
{
    const std::lock_guard<std::mutex> lock(mLatest->mMutex);
    return mLatest->mVersion;
}

bool KavaroVersionChecker::isLatest() const
{
    const juce::String latest = getLatestVersion();
    if (latest.isEmpty())
        return true;
    // An installed version newer than the published one also counts as latest: "1.10.0" against
    // "1.9.2" is decided at 10 against 9 and gives 1.
    return VersionNumber::compare(mInstalledVersion.toStdString(), latest.toStdString()) >= 0;
}

juce::String KavaroVersionChecker::getLatestVersionDownloadURL() const
{
    const juce::String latest = getLatestVersion();
    juce::String address;
    if (mTargetOS == Pyravin::CompilationInfo::MacOS)
        address = mMacInstallerBase + mProductName + " " + latest + ".pkg";
    else if (mTargetOS == Pyravin::CompilationInfo::Windows)
        address = mWindowsInstallerBase + mProductName + " " + latest + " Installer.exe";
    // Blanks become '+' in the whole address: product "A B" with version "1.2" ends in
    // "A+B+1.2.pkg" for macOS. For a system other than the two above the address stays empty.
    return address.replaceCharacter(' ', '+');
}
