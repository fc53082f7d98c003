/*
 * Turns calls to the service into bounded HTTP exchanges and their answers into juce::Result
 * values with texts for the user. Both request methods build their headers, go through perform,
 * which adds the configured limits and the canceller, and then judge transfer, status and body in
 * that order. commonQuenloRequestHandler takes its token from the session it is given, while
 * sendLoginV2Request sends the one in its request and reads a new one from the answer's headers.
 * Either token is attached just to addresses of the service's own origin.
 */
#include "QuenloClient.h"

#include "OutsideJson.h"

#include <juce_audio_processors/juce_audio_processors.h>

// One pair for the whole process, shared by all clients, so its fields are to be read and written
// under the session's mLock.
QuenloClient::Session QuenloClient::sSessionUser;
QuenloClient::Session QuenloClient::sSessionAnon;

const char* const QuenloClient::connectionErrorText =
    "An error has occurred while trying to connect to the Quenlo Server.\nPlease check your internet "
    "connection and "
    "try again.";
const char* const QuenloClient::deadlineErrorText =
    "The Quenlo Server took too long to answer. Please try again later.";
const char* const QuenloClient::truncatedErrorText =
    "The Quenlo Server's answer was cut short. Please try again.";
const char* const QuenloClient::tooLongErrorText = "The Quenlo Server's answer is too large to be read.";
const char* const QuenloClient::invalidAnswerErrorText = "Unexpected response from server";

namespace
{
// Called while a Config is built, so requests reuse the stored text instead of querying the system
// again.
juce::String systemInformation()
{
    return juce::String(juce::AudioProcessor::getWrapperTypeDescription(
               juce::PluginHostType::jucePlugInClientCurrentWrapperType)) +
           "||" + juce::SystemStats::getOperatingSystemName() + "||" +
           juce::PluginHostType().getHostDescription();
}

// Path and query are dropped. A port appears just when the address spells one out, so an address
// with ":443" and the same one without it give different origins.
juce::String originOf(const juce::URL& url)
{
    juce::String origin = url.getScheme() + "://" + url.getDomain();
    if (url.getPort() != 0)
        origin << ":" << url.getPort();
    return origin;
}
} // namespace

// The paths begin with a slash, so baseUrl must not end with one. The last two values are
// milliseconds: 10 seconds to connect, 30 for the whole exchange.
QuenloClient::Config::Config(juce::String productType, juce::String baseUrl, juce::String productName,
                             juce::String productVersion, juce::String presetApiVersion,
                             juce::File sessionFile, juce::File databaseFile, juce::File imageCacheFolder)
    : mProductType(std::move(productType)), mRegisterUrl(baseUrl + "/v1/register"),
      mLoginUrl(baseUrl + "/v1/login"), mLoginV2Url(baseUrl + "/v1/login_v2"),
      mPresetsUrl(baseUrl + "/v1/presets"), mPresetsMultipleUrl(baseUrl + "/v1/presets/multiple"),
      mPresetsFoldersUrl(baseUrl + "/v1/presets/folders"),
      mPresetsFoldersOneShotUrl(baseUrl + "/v1/presets/folders_one_shot"),
      mActionsDownloadUrl(baseUrl + "/v1/actions/download"), mActionsLikeUrl(baseUrl + "/v1/actions/like"),
      mActionsBookmarkUrl(baseUrl + "/v1/actions/bookmark"),
      mUserActionsFollowUrl(baseUrl + "/v1/user_actions/follow"), mUserInfoUrl(baseUrl + "/v1/user_info"),
      mUserFollowersUrl(baseUrl + "/v1/user_following/followers"),
      mUserFolloweesUrl(baseUrl + "/v1/user_following/followees"), mTraceJobsUrl(baseUrl + "/v1/trace_jobs"),
      mUsageReportsUrl(baseUrl + "/v1/usage_reports"), mSearchUserUrl(baseUrl + "/v1/search_user"),
      mUserAnnouncementsUrl(baseUrl + "/v1/user_announcements"),
      mUserConfigSyncUrl(baseUrl + "/v1/user_config_sync"),
      mDownloadablePacksUrl(baseUrl + "/v1/downloadable_packs"), mMagicLinkUrl(baseUrl + "/v1/magic_link"),
      mProductDataBroadcastUrl(baseUrl + "/v1/product_data_broadcast"), mProductName(std::move(productName)),
      mProductVersion(std::move(productVersion)), mPresetApiVersion(std::move(presetApiVersion)),
      mSystemInformation(systemInformation()), mSessionFile(std::move(sessionFile)),
      mDatabaseFile(std::move(databaseFile)), mImageCacheFolder(std::move(imageCacheFolder)),
      mTimeoutMs(10000), mDeadlineMs(30000)
{
}

// The block has no line break at its end, because buildExtraHeadersString starts each line it
// appends with one.
QuenloClient::QuenloClient(const Config& config)
    : mConfig(config), mProductHeaders("QVN-Product-Name: " + config.mProductName +
                                       "\nQVN-Product-Version: " + config.mProductVersion +
                                       "\nQVN-Preset-API-Version: " + config.mPresetApiVersion +
                                       "\nQVN-System-Information: " + config.mSystemInformation)
{
}

// With an empty token the authorization line is still sent, with nothing after "Bearer ".
juce::String buildExtraHeadersString(const juce::String& productHeaders, const juce::URL& url,
                                     const juce::String& token, bool json)
{
    juce::String headers = productHeaders + "\nauthorization: Bearer " + token + "\norigin: " + originOf(url);
    if (json)
        headers << "\nContent-Type: application/json";
    return headers;
}

// The configured addresses share one base, so the login address can stand for all of them. Scheme,
// domain and port must all match.
bool QuenloClient::isServiceOrigin(const juce::URL& url) const
{
    return originOf(url) == originOf(juce::URL(mConfig.mLoginV2Url));
}

// Judges the transfer alone: a complete answer gives ok even when its status is 500, so callers
// still have to check the status. A cancelled request gets the same text as a failed connection.
juce::Result QuenloClient::failureOf(const BoundedRequest::Answer& answer)
{
    switch (answer.mOutcome)
    {
    case BoundedRequest::Outcome::complete:
        return juce::Result::ok();
    case BoundedRequest::Outcome::deadlineReached:
        return juce::Result::fail(deadlineErrorText);
    case BoundedRequest::Outcome::truncated:
        return juce::Result::fail(truncatedErrorText);
    case BoundedRequest::Outcome::tooLong:
        return juce::Result::fail(tooLongErrorText);
    case BoundedRequest::Outcome::connectionFailed:
    case BoundedRequest::Outcome::cancelled:
        break;
    }
    return juce::Result::fail(connectionErrorText);
}

BoundedRequest::Answer QuenloClient::perform(const juce::URL& url, bool postParameters,
                                             const juce::String& headers, const juce::String& command) const
{
    BoundedRequest::Options options;
    options.mPostParameters = postParameters;
    options.mExtraHeaders = headers;
    options.mCommand = command;
    options.mConnectionTimeoutMs = mConfig.mTimeoutMs;
    options.mDeadlineMs = mConfig.mDeadlineMs;
    options.mMaxBodyBytes = maxResponseBytes;
    return BoundedRequest::perform(url, options, mCanceller.get());
}

// The canceller stays cancelled, so requests made with it afterwards fail at once too.
void QuenloClient::cancelPendingRequests() const
{
    mCanceller->cancelAll();
}

juce::Result QuenloClient::commonQuenloRequestHandler(const juce::URL& url,
                                                      juce::URL::InputStreamOptions options,
                                                      juce::var* result, Session& session) const
{
    int localStatus = 0;
    // The status goes to the caller's variable when there is one, and is written before the first
    // return, so it can be read even after a failure.
    int* status = options.getStatusCode() != nullptr ? options.getStatusCode() : &localStatus;
    juce::var localResult;
    juce::var* target = result != nullptr ? result : &localResult;

    // Copied under the lock and used after it, so the session is not locked for the length of a
    // network exchange.
    juce::String token;
    {
        const juce::ScopedLock lock(session.mLock);
        token = session.mToken;
    }
    if (!isServiceOrigin(url))
        token = {};

    // Parameters kept in the address mean a JSON request; otherwise they are posted as the body
    // and no JSON content type is set.
    const bool json = options.getParameterHandling() == juce::URL::ParameterHandling::inAddress;
    const auto answer = perform(url, !json, buildExtraHeadersString(mProductHeaders, url, token, json),
                                options.getHttpRequestCmd());
    *status = answer.mStatus;
    // A broken transfer is reported whatever its status: a truncated answer with status 200 is a
    // failure.
    if (!answer.isComplete())
        return failureOf(answer);

    juce::var parsed;
    const juce::Result parsing = parseOutsideJson(answer.mBody, parsed);
    // The caller's result is replaced just by a text that parsed; otherwise it keeps its former
    // value.
    if (parsing.wasOk())
        *target = parsed;

    // The refusal inside recognises the bounds by the words "Malformed JSON" that parseOutsideJson
    // puts first, so the two must be changed together.
    if (*status >= 200 && *status <= 299)
    {
        // A body that is not JSON may answer a request that expects none; one beyond the bounds is refused.
        if (parsing.failed() && parsing.getErrorMessage().startsWith("Malformed JSON"))
            return juce::Result::fail(invalidAnswerErrorText);
        return juce::Result::ok();
    }
    // Decided before the body is looked at, so a "detail" sent with a 500 is not shown; a 503 goes
    // on to the steps below.
    if (*status == 500)
        return juce::Result::fail("Unexpected server error. Please try again later.");
    // Does not return: the message for a 401 is still taken from the body below.
    if (*status == 401)
        session.invalidate();

    const juce::String fallback = "Unexpected response from server";
    // When parsing failed, target may hold the caller's old value; the first test keeps that from
    // being read as the answer.
    if (parsing.failed() || target->getDynamicObject() == nullptr)
        return juce::Result::fail(fallback);
    // A body of {"detail": "Preset not found"} yields "Preset not found", while a missing, empty
    // or non-text detail, such as a list, yields the fallback.
    const juce::var detail = target->getProperty("detail", juce::var());
    if (!detail.isString() || detail.toString().isEmpty())
        return juce::Result::fail(fallback);
    return juce::Result::fail(detail.toString());
}

// Fills the response and leaves the static sessions alone; storing the new token is up to the
// caller.
juce::Result QuenloClient::sendLoginV2Request(const LoginV2Request& request, LoginV2Response& response) const
{
    const juce::URL url(mConfig.mLoginV2Url);
    const auto answer =
        perform(url, true,
                buildExtraHeadersString(mProductHeaders, url,
                                        isServiceOrigin(url) ? request.mToken : juce::String(), false),
                {});
    // Set before the first return, so the caller can tell a refused login from a broken
    // connection.
    response.mStatusCode = answer.mStatus;
    if (!answer.isComplete())
        return failureOf(answer);

    juce::var parsed;
    const juce::Result parsing = parseOutsideJson(answer.mBody, parsed);

    if (answer.mStatus == 401)
        return juce::Result::fail("Login failed");
    // Just 201 counts as a login; a 200 is an error here, unlike in commonQuenloRequestHandler.
    if (answer.mStatus != 201)
        return juce::Result::fail("Unexpected error occurred.");
    if (parsing.failed() && parsing.getErrorMessage().startsWith("Malformed JSON"))
        return juce::Result::fail(invalidAnswerErrorText);

    const auto& headers = answer.mHeaders;
    const juce::String authorization = headers.getValue("authorization", {});
    if (!headers.containsKey("authorization") || !authorization.startsWith("Bearer "))
        return juce::Result::fail("Couldn't parse authorization header.");
    // Seven is the length of "Bearer " with its blank: "Bearer abc" gives "abc".
    response.mToken = authorization.substring(7);
    // The body is optional. Unless it is a JSON object, mUserName and mAnon keep what the caller
    // put there, and the login still succeeds.
    if (parsed.getDynamicObject() != nullptr)
    {
        const juce::var userName = parsed.getProperty("username", juce::var());
        response.mUserName = userName.isString() ? userName.toString() : juce::String();
        // An answer without "anon" counts as anonymous.
        response.mAnon = parsed.getDynamicObject()->hasProperty("anon")
                             ? static_cast<bool>(parsed.getProperty("anon", true))
                             : true;
    }
    return juce::Result::ok();
}
