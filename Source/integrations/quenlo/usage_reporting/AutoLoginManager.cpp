/*
 * Keeps the service session in step with the account that the account provider reports.
 * Construction loads the saved session and compares it with the account; account messages and
 * query jobs later come back to the same check, which logs in when needed, then writes or deletes
 * the session file and tells listeners. The sessions are static objects with their own lock, while
 * a separate mutex lets one update run at a time. Query jobs, usage uploads and configuration
 * syncing all work on this one shared instance.
 */
#include "AutoLoginManager.h"

#include "SessionFile.h"
#include "integrations/quenlo/config_sync/SyncConfigManager.h"
#include "integrations/quenlo/utils/QuenloSettings.h"

// Weak, so the instance lives only as long as a caller holds it; a later getInstance then builds a
// new one.
std::weak_ptr<AutoLoginManager> AutoLoginManager::mInstance;
std::mutex AutoLoginManager::mInstanceCreationMutex;

namespace
{
// Gives std::make_shared a public constructor to call.
class AutoLoginManagerMakeSharedEnabler : public AutoLoginManager
{
public:
    explicit AutoLoginManagerMakeSharedEnabler(QuenloPluginInterface& pluginInterface)
        : AutoLoginManager(pluginInterface)
    {
    }
};

// SyncConfigManager's constructor is protected, and std::make_shared can reach it only through a
// derived class like this.
class SyncConfigManagerMakeSharedEnabler : public SyncConfigManager
{
public:
    explicit SyncConfigManagerMakeSharedEnabler(AutoLoginManager& manager) : SyncConfigManager(manager) {}
};

// Copies one field under the session's lock. Two calls lock twice and may see two different
// sessions, so code that needs matching fields takes the lock itself.
juce::String read(juce::String QuenloClient::Session::*field, QuenloClient::Session& session)
{
    const juce::ScopedLock lock(session.mLock);
    return session.*field;
}
} // namespace

std::shared_ptr<AutoLoginManager> AutoLoginManager::getInstance(QuenloPluginInterface& pluginInterface)
{
    // Held through the construction, including a possible login, so simultaneous callers wait and
    // then share the one instance.
    std::lock_guard<std::mutex> lock(mInstanceCreationMutex);
    // The interface passed in is ignored when an instance is already alive.
    if (auto live = mInstance.lock())
        return live;
    auto created = std::make_shared<AutoLoginManagerMakeSharedEnabler>(pluginInterface);
    mInstance = created;
    return created;
}

// The bases get a reference to an object still under construction; their constructors only store
// it.
AutoLoginManager::AutoLoginManager(QuenloPluginInterface& pluginInterface)
    : AnnouncementManager(*this), PopularPacksManager(*this), DownloadableContentManager(*this),
      ProductDataBroadcastManager(*this), mClient(pluginInterface.getQuenloClientConfig()),
      mAccountProvider(pluginInterface.getAccountProvider()),
      mLocalConfigNamespaces(pluginInterface.getLocalConfigNamespaces()),
      mSyncConfigNamespaces(pluginInterface.getSyncConfigNamespaces()),
      mDatabaseKey(QuenloSettings::load().mDatabaseKey)
{
    // Must come before the update, which compares the saved email, version and user name with the
    // account and can then do without a login.
    loadQOFile();
    // Accepts a matching saved session without looking at its expiry; the query jobs check that
    // before they send.
    updateSessionIfNeeded(true);
    if (mAccountProvider != nullptr)
        mAccountProvider->addListener(this);
}

AutoLoginManager::~AutoLoginManager()
{
    // Removed first, so no account message starts new work during the teardown.
    if (mAccountProvider != nullptr)
        mAccountProvider->removeListener(this);
    // A job waiting for the network ends at once instead of holding the exit for up to a request's deadline.
    mClient.cancelPendingRequests();
    // Jobs reach the configuration manager through storeLocally, so the thread is stopped before
    // that manager is released.
    mJobThread.stop();
    mSyncConfigManagerPointer.store(nullptr);
    mSyncConfigManager.reset();
}

std::string AutoLoginManager::getUserId()
{
    // sSessionAnon receives each login, anonymous or not, while sSessionUser is set only for those
    // that are not anonymous.
    return read(&QuenloClient::Session::mUserId, QuenloClient::sSessionAnon).toStdString();
}

std::string AutoLoginManager::getUserEmail()
{
    return read(&QuenloClient::Session::mEmail, QuenloClient::sSessionAnon).toStdString();
}

std::string AutoLoginManager::getDatabasePath() const
{
    return mClient.getConfig().mDatabaseFile.getFullPathName().toStdString();
}

std::string AutoLoginManager::getDatabaseKey() const
{
    return mDatabaseKey;
}

bool AutoLoginManager::uploadUsageReports(const std::vector<UploadItem>& batch)
{
    QuenloClient::PostUsageReportRequest request;
    // fromUTF8 is needed because a juce::String built from a plain char pointer expects ASCII.
    for (const auto& item : batch)
        request.mReports.add({juce::String::fromUTF8(item.mPackName.c_str()), item.mTotalUsec,
                              item.mInitialTstamp, item.mLastCallTstamp});
    QuenloClient::PostUsageReportResponse response;
    return mClient.sendPostUsageReportRequest(request, response).wasOk();
}

// A login is due when the account or product version differs, the user name is missing or, unless
// skipped, the session is incomplete or expires within 3 minutes. A token with 2 minutes left is
// thus renewed by a query job but kept at a sign-in message.
void AutoLoginManager::updateSessionIfNeeded(bool skipExpiryCheck)
{
    // Held through the login, so a second caller waits and then finds the new session instead of
    // logging in again. The mutex is not recursive: nothing called from here may enter this method
    // on the same thread.
    std::lock_guard<std::mutex> lock(mSessionMutex);
    auto& session = QuenloClient::sSessionAnon;
    const juce::String accountEmail =
        mAccountProvider != nullptr ? mAccountProvider->getEmail() : juce::String();
    const juce::String sessionEmail = read(&QuenloClient::Session::mEmail, session);

    // A missing provider also ends here, so mAccountProvider is not null below.
    if (accountEmail.isEmpty())
    {
        // With no session held there is nothing to clear, and listeners are not told of a change.
        if (sessionEmail.isNotEmpty())
        {
            session.invalidate();
            updateOrDeleteQOFile();
        }
        return;
    }

    const bool anotherAccountOrVersion =
        accountEmail != sessionEmail ||
        read(&QuenloClient::Session::mVersionAtLogin, session) != mClient.getConfig().mProductVersion;
    bool loginDue = anotherAccountOrVersion;
    if (!skipExpiryCheck)
    {
        const juce::ScopedLock sessionLock(session.mLock);
        const bool complete =
            session.mToken.isNotEmpty() && session.mUserId.isNotEmpty() && session.mEmail.isNotEmpty();
        if (!complete || !QuenloClient::Session::isTimestampValidForXMinutes(session.mExpiresAtMs, 3))
            loginDue = true;
    }
    // A session file with fewer than four fields loads without a user name and so leads to a login
    // here.
    if (read(&QuenloClient::Session::mUserName, session).isEmpty())
        loginDue = true;
    if (!loginDue)
        return;

    // The session of another account or version is no one's from here on. A session of this account stays
    // in place until the new login's answer replaces it (or a failure clears it): other threads (the query
    // jobs, the usage reports) never find it blank meanwhile.
    if (anotherAccountOrVersion)
        session.invalidate();
    bool loggedIn = false;
    juce::Result renewal = juce::Result::ok();
    // The access token is renewed only when it does not last another 5 minutes. A failed renewal
    // skips the login and ends in the invalidation below.
    if (!QuenloClient::Session::isJWTTimestampValidForXMinutes(mAccountProvider->getAccessToken(), 5))
    {
        // The renewal may notify SignedIn on this thread, whose handler would wait for mSessionMutex.
        mAccountProvider->removeListener(this);
        renewal = mAccountProvider->renewAccessToken();
        mAccountProvider->addListener(this);
    }
    if (renewal.wasOk())
    {
        QuenloClient::LoginV2Response response;
        // The token is fetched again, since the renewal may have replaced it.
        if (mClient.sendLoginV2Request({mAccountProvider->getAccessToken()}, response).wasOk())
        {
            session.set(response.mToken, accountEmail, response.mUserName);
            {
                // The version is not part of set() and is written separately; without it the next
                // check would see another version and log in again.
                const juce::ScopedLock sessionLock(session.mLock);
                session.mVersionAtLogin = mClient.getConfig().mProductVersion;
            }
            if (!response.mAnon)
                QuenloClient::sSessionUser.set(response.mToken, accountEmail, response.mUserName);
            // An answer that leaves the session incomplete counts as a failed login.
            loggedIn = session.isComplete();
        }
    }
    // Also drops a session of the same account that was left in place during the attempt.
    if (!loggedIn)
        session.invalidate();
    updateOrDeleteQOFile();
}

void AutoLoginManager::onAccountMessage(const QuenloAccountProvider*, QuenloAccountProvider::MessageType type)
{
    if (type == QuenloAccountProvider::MessageType::SignedOut)
    {
        // Cleared here because updateSessionIfNeeded invalidates only sSessionAnon.
        QuenloClient::sSessionUser.invalidate();
        updateSessionIfNeeded(true);
    }
    else if (type == QuenloAccountProvider::MessageType::SignedIn)
    {
        // Done before the reruns, so the repeated queries start from the new account's session.
        // The calls below are qualified because all four bases have a method of that name.
        updateSessionIfNeeded(true);
        DownloadableContentManager::rerunQueryIfNeeded();
        AnnouncementManager::rerunQueryIfNeeded();
        PopularPacksManager::rerunQueryIfNeeded();
        ProductDataBroadcastManager::rerunQueryIfNeeded();
    }
}

SyncConfigManager* AutoLoginManager::getSyncConfigManager()
{
    // The usual path takes no lock. The acquire load pairs with the release store below, so a
    // thread that sees the pointer also sees the finished object.
    if (auto* existing = mSyncConfigManagerPointer.load(std::memory_order_acquire))
        return existing;
    std::lock_guard<std::mutex> lock(mSyncConfigManagerMutex);
    // Checked again under the lock, as another thread may have created the manager in the
    // meantime.
    if (mSyncConfigManager == nullptr)
    {
        mSyncConfigManager = std::make_shared<SyncConfigManagerMakeSharedEnabler>(*this);
        mSyncConfigManagerPointer.store(mSyncConfigManager.get(), std::memory_order_release);
    }
    return mSyncConfigManager.get();
}

// Reads the fields token, email, version, user name and anonymous mark, separated by "|". Shorter
// texts are accepted: three fields give a session with an empty user name that counts as
// anonymous. Without any separator nothing is loaded.
void AutoLoginManager::loadQOFile()
{
    const juce::File file = mClient.getConfig().mSessionFile;
    const auto contents = SessionFile::read(file);
    if (!contents || !contents->mText.containsChar('|'))
        return;

    juce::StringArray fields;
    fields.addTokens(contents->mText, "|", "");
    // Only "true", in any letter case, marks a five-field session as anonymous; a missing fifth
    // field does so too.
    const bool anonymous = fields.size() < 5 || fields[4].toLowerCase() == "true";
    const juce::String userName = fields.size() >= 4 ? fields[3] : juce::String();
    if (fields.size() >= 2)
    {
        QuenloClient::sSessionAnon.set(fields[0], fields[1], userName);
        if (!anonymous)
            QuenloClient::sSessionUser.set(fields[0], fields[1], userName);
    }
    if (fields.size() >= 3)
    {
        const juce::ScopedLock lock(QuenloClient::sSessionAnon.mLock);
        QuenloClient::sSessionAnon.mVersionAtLogin = fields[2];
    }
    if (contents->mOldForm)
    {
        // A file of the older, unauthenticated form is replaced at once by the current form.
        if (QuenloClient::sSessionAnon.isComplete())
            SessionFile::write(file, contents->mText);
        else
            file.deleteFile();
    }
}

void AutoLoginManager::updateOrDeleteQOFile()
{
    const juce::File file = mClient.getConfig().mSessionFile;
    auto& session = QuenloClient::sSessionAnon;
    // An incomplete session leaves no file behind, so the next start does not load outdated data.
    if (!session.isComplete())
    {
        if (file.existsAsFile())
            file.deleteFile();
    }
    else
    {
        juce::String token, email, version, userName;
        {
            // All four fields are copied under one lock, so the file never mixes two sessions.
            const juce::ScopedLock lock(session.mLock);
            token = session.mToken;
            email = session.mEmail;
            version = session.mVersionAtLogin;
            userName = session.mUserName;
        }
        const juce::String userSessionName =
            read(&QuenloClient::Session::mUserName, QuenloClient::sSessionUser);
        // The mark is derived by comparing names: the same non-empty name in both sessions writes
        // "false", an empty or different one writes "true". Reading back "false" restores both
        // sessions.
        const bool anonymous = !(userName.isNotEmpty() && userName == userSessionName);
        SessionFile::write(file, token + "|" + email + "|" + version + "|" + userName + "|" +
                                     (anonymous ? "true" : "false"));
    }
    // Sent whether the file was written or deleted, even if the user id stayed the same.
    // updateSessionIfNeeded calls this with mSessionMutex held.
    sendActionMessage(userIdChangedMessage);
}
