/*
 * Test doubles for the Quenlo client code: an account provider, a plug-in interface, a recorder of
 * action messages and a service host. The plug-in interface and the host keep a reference to the
 * provider they are given, so a test creates the provider first and destroys it last. Tests set
 * values through setters or public fields, let the code under test call the overrides, then read
 * the counters and recorded messages. State guarded by a mutex or held in an atomic may be read on
 * another thread while the test changes it.
 */
#pragma once

#include "integrations/quenlo/QuenloPluginInterface.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <vector>

namespace juce
{
// Returns false when no message was waiting, which is what ends the loop in deliverPending().
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace PyravinTest
{

/** An account provider the test drives: e-mail address, access token, the outcome of a renewal (which
    installs renewedToken) and the listeners, notified on request. */
class TestAccountProvider : public QuenloAccountProvider
{
public:
    juce::String getEmail() const override
    {
        // The copy is made under the lock, so a concurrent setAccount() cannot change the string
        // halfway through it.
        std::lock_guard<std::mutex> lock(mMutex);
        return mEmail;
    }
    juce::String getAccessToken() const override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mToken;
    }
    juce::Result renewAccessToken() override
    {
        // Counted before the outcome is known, so refused renewals count too.
        ++mRenewals;
        std::lock_guard<std::mutex> lock(mMutex);
        // An empty renewed token means refusal, and the current token stays as it was. After
        // setAccount("a", "t1") and setRenewedToken("t2"), a renewal succeeds and getAccessToken()
        // returns "t2"; further renewals succeed with the same token.
        if (mRenewedToken.isEmpty())
            return juce::Result::fail("renewal refused");
        mToken = mRenewedToken;
        return juce::Result::ok();
    }
    void addListener(Listener* listener) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // There is no check for duplicates: a listener added twice is notified twice and counted
        // twice by listenerCount().
        mListeners.push_back(listener);
    }
    void removeListener(Listener* listener) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Drops every entry of this listener, duplicates included; an unknown listener leaves the
        // list unchanged.
        mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
    }

    void setAccount(const juce::String& email, const juce::String& token)
    {
        // Both values change under one lock, but a reader fetches them with two separate calls and
        // may see the old address with the new token.
        std::lock_guard<std::mutex> lock(mMutex);
        mEmail = email;
        mToken = token;
    }
    void setRenewedToken(const juce::String& token)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mRenewedToken = token;
    }
    void notify(MessageType type)
    {
        // The callbacks run on a copy, after the lock is released. The mutex is not recursive, so
        // a listener that calls getAccessToken() or removeListener() from its callback would
        // otherwise deadlock. A listener removed during the round is still called from the copy,
        // so it must stay alive until notify() returns.
        std::vector<Listener*> listeners;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            listeners = mListeners;
        }
        for (auto* listener : listeners)
            listener->onAccountMessage(this, type);
    }
    size_t listenerCount() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mListeners.size();
    }

    std::atomic<int> mRenewals{0};

private:
    // Mutable so that the const getters can lock it.
    mutable std::mutex mMutex;
    juce::String mEmail;
    juce::String mToken;
    juce::String mRenewedToken;
    std::vector<Listener*> mListeners;
};

/** A plug-in interface whose configuration points at a test server and a data folder of the test. */
class TestPluginInterface : public QuenloPluginInterface
{
public:
    TestPluginInterface(std::string baseUrl, std::filesystem::path dataFolder,
                        QuenloAccountProvider& provider)
        : mBaseUrl(std::move(baseUrl)), mDataFolder(std::move(dataFolder)), mProvider(provider)
    {
    }

    // Builds a new configuration on each call, so a changed mVersion shows up in the next one. The
    // three paths lie directly below the test's data folder, which keeps the files of different
    // tests apart when their folders differ.
    QuenloClient::Config getQuenloClientConfig() const override
    {
        // The counter is mutable because this method is const; it tells a test how often the
        // configuration was asked for.
        ++mConfigRequests;
        const juce::File folder(mDataFolder.string());
        QuenloClient::Config config("veloria_marrowind", mBaseUrl, "QVN Veloria - Marrowind", mVersion,
                                    mVersion, folder.getChildFile(".qo"), folder.getChildFile(".dbqo"),
                                    folder.getChildFile("img_cache"));
        config.mTimeoutMs = 3000;
        return config;
    }
    QuenloAccountProvider* getAccountProvider() override { return &mProvider; }
    std::string getEntityType(const ProgramInterface&) const override { return "full_signal_chain"; }
    std::string getPresetName(const ProgramInterface&) const override { return {}; }
    juce::DynamicObject* getPresetMetadata(const ProgramInterface&) const override
    {
        // The object starts with a reference count of zero, so the caller has to take it into a
        // var or a DynamicObject::Ptr, which then deletes it.
        return new juce::DynamicObject();
    }
    std::optional<juce::MemoryBlock> dumpProgramToMemoryBlock(const ProgramInterface&) const override
    {
        // An empty optional: this double never yields program data.
        return {};
    }
    std::shared_ptr<ProgramInterface> loadProgramFromMemoryBlock(const juce::MemoryBlock&,
                                                                 std::string) override
    {
        // A null pointer, so callers get no program whatever the block holds.
        return {};
    }
    juce::Result saveProgramIntoFolder(const ProgramInterface&, std::string, std::string, std::string,
                                       PluginProcessorInterface*) override
    {
        // Reports success without writing anything.
        return juce::Result::ok();
    }
    juce::Result canSaveProgramIntoFolder(std::string, std::string, std::string) override
    {
        return juce::Result::ok();
    }
    juce::StringArray getExistingFolderChoices(std::string) const override { return {}; }
    std::string getMetadataText(const juce::var&, std::string) const override { return {}; }
    bool entityTypeCanBeAuditioned(std::string) const override { return false; }
    juce::Result auditionProgram(const ProgramInterface&, PluginProcessorInterface&) override
    {
        return juce::Result::ok();
    }
    std::string getShortMetadataText(const QuenloEntity&) const override { return {}; }

    juce::String mVersion = "1.2.2";
    mutable std::atomic<int> mConfigRequests{0};

private:
    std::string mBaseUrl;
    std::filesystem::path mDataFolder;
    QuenloAccountProvider& mProvider;
};

/** Collects the action messages delivered on this (the message) thread. */
class ActionRecorder : public juce::ActionListener
{
public:
    // Messages are kept in order of arrival. The array has no lock, so it should be read on the
    // thread that delivers them.
    void actionListenerCallback(const juce::String& message) override { mMessages.add(message); }

    /** Delivers every message already posted to this thread. */
    static void deliverPending()
    {
        // Messages posted by handlers while this runs are delivered too, so it returns only once
        // the queue is empty.
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
    }

    juce::StringArray mMessages;
};

} // namespace PyravinTest

#include "pyravin_components/banks/ProgramBank.h"
#include "pyravin_components/compatibility/DummyProgramBackwardCompatibilityHandler.h"
#include "services/KavaroServiceHost.h"

namespace PyravinTest
{

/** The application as the service layer sees it: a sample rate, an amplifier model name, a bank list over
    the given banks folder and a record of the programs loaded. */
class TestServiceHost : public KavaroServiceHost
{
public:
    // The banks folder is only stored, for getProgramBanksFolder() to hand out; no bank is loaded
    // from it here.
    TestServiceHost(const Pyravin::ApplicationDescriptor& descriptor, std::filesystem::path banksFolder,
                    QuenloAccountProvider& provider)
        : mBanks(&descriptor), mBanksFolder(banksFolder.string()), mProvider(provider)
    {
    }

    QuenloAccountProvider& getAccountProvider() override { return mProvider; }
    double getSampleRate() const noexcept override { return mSampleRate.load(); }
    void copyAmplifierModelName(std::string& name) const override
    {
        // The name is copied out under the lock rather than returned by reference, so the caller's
        // string stays valid when setAmplifier() runs later.
        std::lock_guard<std::mutex> lock(mMutex);
        name = mAmplifier;
    }
    Pyravin::ProgramBankAggregator& getProgramBanks() override { return mBanks; }
    void loadProgramSettings(const Pyravin::Program& program) override
    {
        // Copies the settings into the current default program instead of replacing it, so a test
        // can inspect that program afterwards and use mReloads to see how many loads took place.
        mBanks.getDefaultProgramBank().getDefaultProgram().copySettingsFrom(program);
        ++mReloads;
    }
    Pyravin::ProgramBackwardCompatibilityHandler& getCompatibilityHandler() override { return mHandler; }
    Pyravin::File getProgramBanksFolder() const override
    {
        return Pyravin::File(Pyravin::String(mBanksFolder));
    }

    void setAmplifier(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mAmplifier = name;
    }

    // Starts at 0.0 until the test sets a rate.
    std::atomic<double> mSampleRate{0.0};
    int mReloads = 0;

private:
    Pyravin::ProgramBankAggregator mBanks;
    std::string mBanksFolder;
    QuenloAccountProvider& mProvider;
    Pyravin::DummyProgramBackwardCompatibilityHandler mHandler;
    mutable std::mutex mMutex;
    std::string mAmplifier;
};

} // namespace PyravinTest
