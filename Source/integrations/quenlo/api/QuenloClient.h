#pragma once

#include "BoundedRequest.h"
#include "ProductDataBroadcast.h"
#include "QuenloEntity.h"
#include "UserAnnouncement.h"
#include "integrations/quenlo/config_sync/SyncConfigNamespace.h"

#include <juce_core/juce_core.h>

#include <nlohmann/json.hpp>

#include <vector>

/** The REST client of the preset-sharing service Quenlo. Every call is synchronous and returns a
    juce::Result; every call but the login goes through one request frame that adds the product headers and
    a session's bearer token, reads the answer as JSON and turns the HTTP status into the result. The client
    never retries and never changes after construction, so one client may serve several threads. */
class QuenloClient
{
public:
    struct Config
    {
        Config(juce::String productType, juce::String baseUrl, juce::String productName,
               juce::String productVersion, juce::String presetApiVersion, juce::File sessionFile,
               juce::File databaseFile, juce::File imageCacheFolder);

        juce::String mProductType;
        juce::String mRegisterUrl;
        juce::String mLoginUrl;
        juce::String mLoginV2Url;
        juce::String mPresetsUrl;
        juce::String mPresetsMultipleUrl;
        juce::String mPresetsFoldersUrl;
        juce::String mPresetsFoldersOneShotUrl;
        juce::String mActionsDownloadUrl;
        juce::String mActionsLikeUrl;
        juce::String mActionsBookmarkUrl;
        juce::String mUserActionsFollowUrl;
        juce::String mUserInfoUrl;
        juce::String mUserFollowersUrl;
        juce::String mUserFolloweesUrl;
        juce::String mTraceJobsUrl;
        juce::String mUsageReportsUrl;
        juce::String mSearchUserUrl;
        juce::String mUserAnnouncementsUrl;
        juce::String mUserConfigSyncUrl;
        juce::String mDownloadablePacksUrl;
        juce::String mMagicLinkUrl;
        juce::String mProductDataBroadcastUrl;
        juce::String mProductName;
        juce::String mProductVersion;
        juce::String mPresetApiVersion;
        juce::String mSystemInformation;
        juce::File mSessionFile;
        juce::File mDatabaseFile;
        juce::File mImageCacheFolder;
        /** The connection time-out (also the longest stall curl accepts below 100 bytes a second). */
        int mTimeoutMs = 10000;
        /** The whole exchange, from connecting to the last byte of the answer. */
        int mDeadlineMs = 30000;
    };

    /** What the program knows of one login: the bearer token with its "sub" and "exp" claims, the account's
        e-mail address, the service user name and the product version of the login. Every access takes
        mLock, never across a network exchange. */
    class Session
    {
    public:
        Session() = default;

        /** Empties the token, user id and expiry, then takes the three values only when the token's claims
            hold a text "sub" and an integer "exp". */
        void set(const juce::String& token, const juce::String& email, const juce::String& userName);
        void invalidate();
        /** Token, user id and e-mail address all non-empty. */
        bool isComplete() const;

        /** The claims of a JSON Web Token (its base64url payload as JSON), or void. */
        static juce::var parseJWTtoJSON(const juce::String& token);
        /** now + minutes < timestampMs. */
        static bool isTimestampValidForXMinutes(int64_t timestampMs, uint32_t minutes);
        /** The token's integer "exp" claim, in ms, lies later than now + minutes. */
        static bool isJWTTimestampValidForXMinutes(const juce::String& token, uint32_t minutes);

        juce::String mToken;
        juce::String mUserId;
        juce::String mEmail;
        juce::String mUserName;
        juce::String mVersionAtLogin;
        int64_t mExpiresAtMs = 0;
        juce::CriticalSection mLock;
    };

    static Session sSessionUser;
    static Session sSessionAnon;

    struct LoginV2Request
    {
        juce::String mToken;
    };
    struct LoginV2Response
    {
        int mStatusCode = 0;
        juce::String mToken;
        juce::String mUserName;
        bool mAnon = true;
    };

    struct PostUsageReportRequest
    {
        struct SingleReport
        {
            juce::String mPackName;
            int32_t mTotalUsec = 0;
            int64_t mInitialTstamp = 0;
            int64_t mLastCallTstamp = 0;
        };
        juce::Array<SingleReport> mReports;
    };
    struct PostUsageReportResponse
    {
        int mStatusCode = 0;
    };

    struct ProductDataBroadcastRequest
    {
        juce::String mNamespace;
    };
    struct ProductDataBroadcastResponse
    {
        int mStatusCode = 0;
        ProductDataBroadcast mBroadcast;
    };

    struct PopularPacksResponse
    {
        int mStatusCode = 0;
        nlohmann::json mPopularPacks;
    };

    struct UserAnnouncementsResponse
    {
        int mStatusCode = 0;
        std::vector<UserAnnouncement> mAnnouncements;
    };

    struct DownloadablePacksResponse
    {
        struct DownloadablePack
        {
            std::string mId;
            std::string mTitle;
            std::string mDescription;
            std::string mImage;
            std::string mImageUrl;
            std::string mReleaseDate;
            int32_t mVersion = 0;
            nlohmann::json mEntityMetadata;
            std::string mFilenameInBucket;
        };
        int mStatusCode = 0;
        std::vector<DownloadablePack> mDownloadablePacks;
    };

    struct PatchMultipleUserConfigSyncRequest
    {
        std::vector<SyncConfigNamespace> mNamespaces;
    };
    struct PatchMultipleUserConfigSyncResponse
    {
        int mStatusCode = 0;
        juce::String mMessage;
        std::vector<SyncConfigNamespace> mNamespaces;
    };

    explicit QuenloClient(const Config& config);

    const Config& getConfig() const noexcept { return mConfig; }

    juce::Result sendLoginV2Request(const LoginV2Request& request, LoginV2Response& response) const;
    juce::Result sendPostUsageReportRequest(const PostUsageReportRequest& request,
                                            PostUsageReportResponse& response) const;
    juce::Result sendProductDataBroadcastRequest(const ProductDataBroadcastRequest& request,
                                                 ProductDataBroadcastResponse& response) const;
    juce::Result sendAssistantProductDataBroadcastRequest(ProductDataBroadcastResponse& response) const;
    juce::Result sendGetPopularPacksRequest(PopularPacksResponse& response) const;
    juce::Result sendGetUserAnnouncementsRequest(UserAnnouncementsResponse& response) const;
    juce::Result sendGetDownloadablePacksRequest(DownloadablePacksResponse& response) const;
    juce::Result sendPatchMultipleUserConfigSync(const PatchMultipleUserConfigSyncRequest& request,
                                                 PatchMultipleUserConfigSyncResponse& response) const;

    /** Cancels the requests in flight and fails every later one at once (the shutdown). */
    void cancelPendingRequests() const;

    /** The request frame: headers, bearer token, deadline, size bound, status rules. A 2xx answer whose
        body is not JSON is accepted (as a void result); one beyond the JSON bounds is refused. */
    juce::Result commonQuenloRequestHandler(const juce::URL& url, juce::URL::InputStreamOptions options,
                                            juce::var* result, Session& session) const;

    /** Answers longer than this are refused as unreadable. */
    static constexpr int maxResponseBytes = 8 * 1024 * 1024;

    static const char* const connectionErrorText;
    static const char* const deadlineErrorText;
    static const char* const truncatedErrorText;
    static const char* const tooLongErrorText;
    static const char* const invalidAnswerErrorText;

    /** The failure of an exchange that did not complete. */
    static juce::Result failureOf(const BoundedRequest::Answer& answer);

private:
    /** The token goes only to the service's own origin: requests to any other host carry an empty one. */
    bool isServiceOrigin(const juce::URL& url) const;

    BoundedRequest::Answer perform(const juce::URL& url, bool postParameters, const juce::String& headers,
                                   const juce::String& command) const;

    Config mConfig;
    juce::String mProductHeaders;
    std::shared_ptr<RequestCanceller> mCanceller = std::make_shared<RequestCanceller>();
};

/** The extra-header block of one request: the product headers, "authorization: Bearer <token>", the
    "origin: scheme://host[:port]" line and, for JSON requests, "Content-Type: application/json". */
juce::String buildExtraHeadersString(const juce::String& productHeaders, const juce::URL& url,
                                     const juce::String& token, bool json);
