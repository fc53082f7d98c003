/*
 * Fetches the latest published version over HTTP, compares it with the installed one and builds
 * the installer address for it. A detached thread runs the query once and stores the answer in a
 * record it shares with the checker; a mutex guards that record, as the getters read it from other
 * threads. When the query ends, well or not, the record is marked finished and the listeners are
 * then called on the message thread. Until a version is known, isLatest answers true, so a failed
 * query looks like an up-to-date program.
 */
#include "KavaroVersionChecker.h"

#include "engine/application/PluginProperties.h"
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

KavaroVersionChecker::KavaroVersionChecker(juce::String installedVersion, juce::String versionServiceUrl,
                                           juce::String productId, juce::String productName, int targetOS,
                                           bool startQuery)
    : mInstalledVersion(std::move(installedVersion)), mVersionServiceAddress(versionServiceUrl + productId),
      mProductName(std::move(productName)), mTargetOS(targetOS)
{
    const auto settings = QuenloSettings::load();
    mMacInstallerBase = settings.mMacInstallerBase;
    mWindowsInstallerBase = settings.mWindowsInstallerBase;
    // Must be set before the thread starts, because the finished notice reaches the checker
    // through this pointer.
    mListeners->mChecker = this;
    if (startQuery)
    {
        // The thread holds the result record, not the checker: a query still waiting for the network at exit
        // writes into a record that outlives the checker.
        std::thread(runQuery, mVersionServiceAddress, mLatest, std::weak_ptr<Listeners>(mListeners)).detach();
    }
}

void KavaroVersionChecker::runQuery(const juce::String& address, const std::shared_ptr<Latest>& latest,
                                    const std::weak_ptr<Listeners>& listeners)
{
    // An exception leaving a detached thread would end the whole process, so it is caught and
    // printed here.
    try
    {
        query(address, *latest);
    }
    catch (const std::exception& error)
    {
        std::cout << "Version check: " << error.what() << std::endl;
    }
    {
        // Set after failures too, and before the notice is posted, so that a listener asking
        // hasCheckFinished gets true.
        const std::lock_guard<std::mutex> lock(latest->mMutex);
        latest->mFinished = true;
    }
    try
    {
        // Without a message loop (the program is ending) the notice is dropped.
        juce::MessageManager::callAsync(
            [listeners]
            {
                // An expired pointer means the checker's listener list is gone, and the notice
                // does nothing. Otherwise the locked pointer keeps the list alive during the
                // calls.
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

// The list has no lock and is walked on the message thread, so listeners are to be added and
// removed there. One added after the notice went out is not called and has to ask
// hasCheckFinished.
void KavaroVersionChecker::addListener(Listener* listener) const
{
    mListeners->mList.add(listener);
}

void KavaroVersionChecker::removeListener(Listener* listener) const
{
    mListeners->mList.remove(listener);
}

// Runs on the calling thread and blocks it for the network. Neither the finished mark nor the
// listeners are touched; the outcome is only in the returned result.
juce::Result KavaroVersionChecker::refreshLatestVersion() const
{
    return query(mVersionServiceAddress, *mLatest);
}

juce::Result KavaroVersionChecker::query(const juce::String& address, Latest& latest)
{
    int status = -1;
    const auto stream = juce::URL(address).createInputStream(
        juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress)
            .withConnectionTimeoutMs(timeoutMs)
            .withExtraHeaders("Content-Type: application/json")
            .withStatusCode(&status)
            .withHttpRequestCmd("GET"));
    if (stream == nullptr)
        return juce::Result::fail("Server replied with error");

    juce::MemoryOutputStream body;
    // Reading stops at 1048576 bytes, which bounds the memory an oversized answer can take.
    body.writeFromInputStream(*stream, 1024 * 1024);
    juce::var answer;
    // Valid JSON is not enough: an answer such as [1] parses but is no object, and counts as a
    // failure.
    if (status != 200 || juce::JSON::parse(body.toUTF8(), answer).failed() ||
        answer.getDynamicObject() == nullptr)
        return juce::Result::fail("Unexpected response from server");

    // Locked only after the network work, so getLatestVersion never waits for the server. An
    // object without "version" stores an empty text, which isLatest treats as unknown.
    const std::lock_guard<std::mutex> lock(latest.mMutex);
    latest.mVersion = answer.getProperty("version", juce::var()).toString();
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
    // Equal or newer counts as latest: installed 1.9.0 against 1.10.0 compares below zero and
    // gives false.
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
    // Replaces spaces in the whole address: product "Foo Bar" at version 1.2.0 ends in
    // "Foo+Bar+1.2.0.pkg" on macOS. For other targets than the two above the text stays empty.
    return address.replaceCharacter(' ', '+');
}
