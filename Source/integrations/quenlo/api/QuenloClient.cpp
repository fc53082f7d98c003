#include "QuenloClient.h"

#include <juce_audio_processors/juce_audio_processors.h>

QuenloClient::Session QuenloClient::sSessionUser;
QuenloClient::Session QuenloClient::sSessionAnon;

const char* const QuenloClient::connectionErrorText =
    "An error has occurred while trying to connect to the Quenlo Server.\nPlease check your internet "
    "connection and "
    "try again.";

namespace
{
juce::String systemInformation()
{
    return juce::String(juce::AudioProcessor::getWrapperTypeDescription(
               juce::PluginHostType::jucePlugInClientCurrentWrapperType)) +
           "||" + juce::SystemStats::getOperatingSystemName() + "||" +
           juce::PluginHostType().getHostDescription();
}

juce::String originOf(const juce::URL& url)
{
    juce::String origin = url.getScheme() + "://" + url.getDomain();
    if (url.getPort() != 0)
        origin << ":" << url.getPort();
    return origin;
}
} // namespace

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
      mTimeoutMs(10000)
{
}

QuenloClient::QuenloClient(const Config& config)
    : mConfig(config), mProductHeaders("QVN-Product-Name: " + config.mProductName +
                                       "\nQVN-Product-Version: " + config.mProductVersion +
                                       "\nQVN-Preset-API-Version: " + config.mPresetApiVersion +
                                       "\nQVN-System-Information: " + config.mSystemInformation)
{
}

juce::String buildExtraHeadersString(const juce::String& productHeaders, const juce::URL& url,
                                     const juce::String& token, bool json)
{
    juce::String headers = productHeaders + "\nauthorization: Bearer " + token + "\norigin: " + originOf(url);
    if (json)
        headers << "\nContent-Type: application/json";
    return headers;
}

bool readResponseBody(juce::InputStream& stream, int maxBytes, juce::String& body)
{
    juce::MemoryOutputStream bytes;
    char buffer[8192];
    while (!stream.isExhausted())
    {
        const int read = stream.read(buffer, sizeof(buffer));
        if (read <= 0)
            break;
        bytes.write(buffer, static_cast<size_t>(read));
        if (bytes.getDataSize() > static_cast<size_t>(maxBytes))
            return false;
    }
    body = bytes.toUTF8();
    return true;
}

bool QuenloClient::isServiceOrigin(const juce::URL& url) const
{
    return originOf(url) == originOf(juce::URL(mConfig.mLoginV2Url));
}

juce::Result QuenloClient::commonQuenloRequestHandler(const juce::URL& url,
                                                      juce::URL::InputStreamOptions options,
                                                      juce::var* result, Session& session) const
{
    int localStatus = 0;
    int* status = options.getStatusCode() != nullptr ? options.getStatusCode() : &localStatus;
    juce::var localResult;
    juce::var* target = result != nullptr ? result : &localResult;

    juce::String token;
    {
        const juce::ScopedLock lock(session.mLock);
        token = session.mToken;
    }
    if (!isServiceOrigin(url))
        token = {};

    const bool json = options.getParameterHandling() == juce::URL::ParameterHandling::inAddress;
    auto sendOptions = options.withStatusCode(status)
                           .withConnectionTimeoutMs(mConfig.mTimeoutMs)
                           .withNumRedirectsToFollow(0)
                           .withExtraHeaders(buildExtraHeadersString(mProductHeaders, url, token, json));

    const auto stream = url.createInputStream(sendOptions);
    if (stream == nullptr)
        return juce::Result::fail(connectionErrorText);

    juce::String body;
    const bool complete = readResponseBody(*stream, maxResponseBytes, body);
    const juce::Result parsed = complete ? juce::JSON::parse(body, *target) : juce::Result::fail("too long");

    if (*status >= 200 && *status <= 299)
        return juce::Result::ok();
    if (*status == 500)
        return juce::Result::fail("Unexpected server error. Please try again later.");
    if (*status == 401)
        session.invalidate();

    const juce::String fallback = "Unexpected response from server";
    if (parsed.failed() || target->getDynamicObject() == nullptr)
        return juce::Result::fail(fallback);
    const juce::String detail = target->getProperty("detail", juce::var()).toString();
    return juce::Result::fail(detail.isEmpty() ? fallback : detail);
}

juce::Result QuenloClient::sendLoginV2Request(const LoginV2Request& request, LoginV2Response& response) const
{
    const juce::URL url(mConfig.mLoginV2Url);
    juce::StringPairArray headers(true);
    int status = 0;
    const auto options =
        juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inPostData)
            .withConnectionTimeoutMs(mConfig.mTimeoutMs)
            .withNumRedirectsToFollow(0)
            .withExtraHeaders(buildExtraHeadersString(
                mProductHeaders, url, isServiceOrigin(url) ? request.mToken : juce::String(), false))
            .withStatusCode(&status)
            .withResponseHeaders(&headers);
    const auto stream = url.createInputStream(options);
    response.mStatusCode = status;
    if (stream == nullptr)
        return juce::Result::fail(connectionErrorText);

    juce::String body;
    juce::var parsed;
    if (readResponseBody(*stream, maxResponseBytes, body))
        juce::JSON::parse(body, parsed);

    if (status == 401)
        return juce::Result::fail("Login failed");
    if (status != 201)
        return juce::Result::fail("Unexpected error occurred.");

    const juce::String authorization = headers.getValue("authorization", {});
    if (!headers.containsKey("authorization") || !authorization.startsWith("Bearer "))
        return juce::Result::fail("Couldn't parse authorization header.");
    response.mToken = authorization.substring(7);
    if (parsed.getDynamicObject() != nullptr)
    {
        response.mUserName = parsed.getProperty("username", juce::var()).toString();
        response.mAnon = parsed.getDynamicObject()->hasProperty("anon")
                             ? static_cast<bool>(parsed.getProperty("anon", true))
                             : true;
    }
    return juce::Result::ok();
}
