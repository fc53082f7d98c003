#include "QuenloClient.h"

// Maps the service's type names to the enum. readAnnouncement refuses a name that is not listed
// here, which ends the reading of the whole list. A new type needs an entry here and a branch
// there, or it would be read as a shared preset.
const std::unordered_map<std::string, UserAnnouncement::UserAnnouncementType> UserAnnouncement::enumMapping =
    {
        {"trace_pack", UserAnnouncement::UserAnnouncementType::TracePack},
        {"downloadable_pack", UserAnnouncement::UserAnnouncementType::DownloadablePack},
};

namespace
{
const char* const invalidResponse = "Invalid response";

// An absent member comes back as a void value, which converts to an empty text, 0 or false, so the
// readers below need no check for presence.
juce::var member(const juce::DynamicObject& object, const char* name)
{
    return object.getProperty(name);
}

// Other types are converted too: the number 12 arrives as "12", not as an empty text.
std::string text(const juce::DynamicObject& object, const char* name)
{
    return member(object, name).toString().toStdString();
}

/** A JUCE value written as JSON text and read again as a document; throws the JSON library's error. */
nlohmann::json toDocument(const juce::var& value)
{
    // A void value is written as null and so becomes a null document instead of an error. The last
    // two arguments make the parser throw on bad text and refuse comments.
    return nlohmann::json::parse(juce::JSON::toString(value, false, 15).toStdString(), nullptr, true, false);
}

// The options keep the pointer, so the status field must outlive the exchange. The callers pass a
// field of their response, and the request is synchronous.
juce::URL::InputStreamOptions addressOptions(int* status)
{
    return juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress).withStatusCode(status);
}
} // namespace

juce::Result parseSingleQuenloEntity(const juce::DynamicObject& object, QuenloEntity& entity)
{
    entity.mId = text(object, "id");
    entity.mName = text(object, "name");
    entity.mEntityType = text(object, "entity_type");
    entity.mDownloadCount = static_cast<int>(member(object, "download_count"));
    entity.mLikeCount = static_cast<int>(member(object, "like_count"));
    entity.mEntityMetadata = member(object, "entity_metadata");
    entity.mUserName = text(object, "user_name");
    entity.mUserType = text(object, "user_type");
    entity.mUserCheckmark = static_cast<int>(member(object, "user_checkmark"));
    entity.mCreatedAt = text(object, "created_at");
    entity.mLiked = static_cast<bool>(member(object, "liked"));
    entity.mDownloaded = static_cast<bool>(member(object, "downloaded"));
    entity.mBelongs = static_cast<bool>(member(object, "belongs"));
    entity.mBookmarked = static_cast<bool>(member(object, "bookmarked"));
    entity.mImage = text(object, "image");
    entity.mImageUrl = text(object, "image_url");
    // getArray() gives null for an absent or mistyped member, which leaves the list as it is. A
    // child that is not an object is skipped: [{"id":"a"}, 5] adds one child, with an empty name
    // and type.
    if (const auto* children = member(object, "children_presets").getArray())
    {
        for (const auto& child : *children)
        {
            if (const auto* childObject = child.getDynamicObject())
                entity.mChildrenPresets.push_back({text(*childObject, "id"), text(*childObject, "name"),
                                                   text(*childObject, "entity_type")});
        }
    }
    return juce::Result::ok();
}

// Sends the reports as one JSON array, with the client's product type repeated in each element. An
// empty request is still sent, as []. The answer's body is not wanted, hence the null pointer, and
// success rests on the request frame's result alone.
juce::Result QuenloClient::sendPostUsageReportRequest(const PostUsageReportRequest& request,
                                                      PostUsageReportResponse& response) const
{
    juce::Array<juce::var> reports;
    for (const auto& report : request.mReports)
    {
        // The var made at the end of the loop body shares ownership of this reference-counted
        // object, so it must not be deleted here.
        auto* object = new juce::DynamicObject();
        object->setProperty("product_type", mConfig.mProductType);
        object->setProperty("pack_name", report.mPackName);
        object->setProperty("total_usec", report.mTotalUsec);
        // juce::var has a constructor for juce::int64; int64_t can be a different type of the same
        // width, for which the overload would be ambiguous.
        object->setProperty("initial_tstamp", static_cast<juce::int64>(report.mInitialTstamp));
        object->setProperty("last_call_tstamp", static_cast<juce::int64>(report.mLastCallTstamp));
        reports.add(juce::var(object));
    }
    const juce::URL url =
        juce::URL(mConfig.mUsageReportsUrl).withPOSTData(juce::JSON::toString(reports, false, 15));
    return commonQuenloRequestHandler(url, addressOptions(&response.mStatusCode), nullptr, sSessionAnon);
}

// Called by the JSON library for get<ProductDataBroadcast>(). at() throws when a member is absent
// and the number checks throw on a wrong type, so an incomplete broadcast is refused as a whole.
// Fractions are cut off: 12.9 is read as 12. Booleans are not numbers to the library, so the
// expiry handles them separately, as 1 and 0.
void from_json(const nlohmann::json& json, ProductDataBroadcast& item)
{
    json.at("_namespace").get_to(item._namespace);
    item.value = json.at("value");
    const auto& lastModified = json.at("last_modified");
    if (!lastModified.is_number())
        throw nlohmann::json::type_error::create(302, "last_modified is not a number", &json);
    item.last_modified = lastModified.is_number_float() ? static_cast<int64_t>(lastModified.get<double>())
                                                        : lastModified.get<int64_t>();
    const auto& expire = json.at("expire_in_seconds");
    if (expire.is_boolean())
        item.expire_in_seconds = expire.get<bool>() ? 1 : 0;
    else if (expire.is_number())
        item.expire_in_seconds =
            expire.is_number_float() ? static_cast<int32_t>(expire.get<double>()) : expire.get<int32_t>();
    else
        throw nlohmann::json::type_error::create(302, "expire_in_seconds is not a number", &json);
}

void to_json(nlohmann::json& json, const ProductDataBroadcast& item)
{
    json = nlohmann::json{{"_namespace", item._namespace},
                          {"value", item.value},
                          {"last_modified", item.last_modified},
                          {"expire_in_seconds", static_cast<int64_t>(item.expire_in_seconds)}};
}

juce::Result QuenloClient::sendProductDataBroadcastRequest(const ProductDataBroadcastRequest& request,
                                                           ProductDataBroadcastResponse& response) const
{
    const juce::URL url = juce::URL(mConfig.mProductDataBroadcastUrl)
                              .withParameter("product_type", mConfig.mProductType)
                              .withParameter("namespace", request.mNamespace);
    juce::var answer;
    const auto result = commonQuenloRequestHandler(
        url, addressOptions(&response.mStatusCode).withHttpRequestCmd("GET"), &answer, sSessionAnon);
    if (result.failed())
        return result;
    try
    {
        nlohmann::json document = toDocument(answer);
        // An empty answer arrives as a void value, turns into null and here into an empty object.
        // That lacks the members from_json demands, so the result is still a failure.
        if (document.is_null())
            document = nlohmann::json::object();
        if (!document.is_object())
            return juce::Result::fail(invalidResponse);
        // from_json expects the key "_namespace" while the service sends "namespace":
        // {"namespace":"assistant"} becomes {"_namespace":"assistant"}. If the key is absent, null
        // takes its place.
        document["_namespace"] = document.contains("namespace") ? document["namespace"] : nlohmann::json();
        document.erase("namespace");
        // get() builds a separate object, so mBroadcast keeps its earlier value when the
        // conversion throws.
        response.mBroadcast = document.get<ProductDataBroadcast>();
    }
    catch (const std::exception&)
    {
        return juce::Result::fail(invalidResponse);
    }
    return juce::Result::ok();
}

juce::Result
QuenloClient::sendAssistantProductDataBroadcastRequest(ProductDataBroadcastResponse& response) const
{
    return sendProductDataBroadcastRequest(ProductDataBroadcastRequest{"assistant"}, response);
}

juce::Result QuenloClient::sendGetPopularPacksRequest(PopularPacksResponse& response) const
{
    const juce::URL url = juce::URL(mConfig.mUsageReportsUrl)
                              .getChildURL("popular")
                              .withParameter("product_type", mConfig.mProductType);
    juce::var answer;
    const auto result =
        commonQuenloRequestHandler(url, addressOptions(&response.mStatusCode), &answer, sSessionAnon);
    if (result.failed())
        return result;
    try
    {
        // The document is stored without a check of its shape. An empty 2xx answer gives null and
        // still counts as success, so callers have to test the type before reading it.
        response.mPopularPacks = toDocument(answer);
    }
    catch (const std::exception&)
    {
        return juce::Result::fail(invalidResponse);
    }
    return juce::Result::ok();
}

namespace
{
juce::Result readAnnouncement(const juce::DynamicObject& object, UserAnnouncement& announcement)
{
    const auto type = UserAnnouncement::enumMapping.find(text(object, "notification_type"));
    if (type == UserAnnouncement::enumMapping.end())
        return juce::Result::fail("Invalid notification type in response");
    announcement.mId = text(object, "id");
    announcement.mTitle = text(object, "title");
    announcement.mDescription = text(object, "description");
    announcement.mReleaseDate = text(object, "release_date");
    announcement.mImage = text(object, "image");
    announcement.mImageUrl = text(object, "image_url");
    announcement.mType = type->second;
    announcement.mSeen = static_cast<bool>(member(object, "seen"));
    // A pack is finished within this branch. What follows applies to a shared preset, which must
    // carry a "preset" object.
    if (announcement.mType == UserAnnouncement::UserAnnouncementType::DownloadablePack)
    {
        announcement.mVersion = static_cast<int>(member(object, "version"));
        try
        {
            // Absent metadata is stored as a JSON null, so the optional holds a value for a pack
            // either way.
            announcement.mEntityMetadata = toDocument(member(object, "entity_metadata"));
        }
        catch (const std::exception&)
        {
            return juce::Result::fail(invalidResponse);
        }
        announcement.mFilenameInBucket = text(object, "filename_in_bucket");
        return juce::Result::ok();
    }
    const auto* preset = member(object, "preset").getDynamicObject();
    if (preset == nullptr)
        return juce::Result::fail(invalidResponse);
    announcement.mPreset = QuenloEntity();
    return parseSingleQuenloEntity(*preset, *announcement.mPreset);
}

juce::Result readPack(const juce::DynamicObject& object,
                      QuenloClient::DownloadablePacksResponse::DownloadablePack& pack)
{
    pack.mId = text(object, "id");
    pack.mTitle = text(object, "title");
    pack.mDescription = text(object, "description");
    pack.mImage = text(object, "image");
    pack.mImageUrl = text(object, "image_url");
    pack.mReleaseDate = text(object, "release_date");
    pack.mVersion = static_cast<int>(member(object, "version"));
    try
    {
        pack.mEntityMetadata = toDocument(member(object, "entity_metadata"));
    }
    catch (const std::exception&)
    {
        return juce::Result::fail(invalidResponse);
    }
    // This key is read with a leading underscore, unlike "filename_in_bucket" in readAnnouncement.
    // If it is absent, the text is empty and the pack is still accepted.
    pack.mFilenameInBucket = text(object, "_filename_in_bucket");
    return juce::Result::ok();
}

/** Reads every element of a JSON array answer into records; the first failing element ends the reading. */
template <typename Record, typename Reader>
juce::Result readArray(const juce::var& answer, std::vector<Record>& into, Reader reader)
{
    // An empty 2xx answer is void rather than an array and fails here, whereas [] succeeds and
    // adds nothing.
    const auto* elements = answer.getArray();
    if (elements == nullptr)
        return juce::Result::fail(invalidResponse);
    for (const auto& element : *elements)
    {
        const auto* object = element.getDynamicObject();
        if (object == nullptr)
            return juce::Result::fail(invalidResponse);
        Record record;
        // Elements read before a failure stay in the vector: if the second of three is refused,
        // the first remains. Callers must go by the result, not by the size.
        if (const auto result = reader(*object, record); result.failed())
            return result;
        into.push_back(record);
    }
    return juce::Result::ok();
}
} // namespace

juce::Result QuenloClient::sendGetUserAnnouncementsRequest(UserAnnouncementsResponse& response) const
{
    const juce::URL url =
        juce::URL(mConfig.mUserAnnouncementsUrl).withParameter("product_type", mConfig.mProductType);
    juce::var answer;
    const auto result =
        commonQuenloRequestHandler(url, addressOptions(&response.mStatusCode), &answer, sSessionAnon);
    if (result.failed())
        return result;
    return readArray(answer, response.mAnnouncements, readAnnouncement);
}

juce::Result QuenloClient::sendGetDownloadablePacksRequest(DownloadablePacksResponse& response) const
{
    const juce::URL url =
        juce::URL(mConfig.mDownloadablePacksUrl).withParameter("product_type", mConfig.mProductType);
    juce::var answer;
    const auto result =
        commonQuenloRequestHandler(url, addressOptions(&response.mStatusCode), &answer, sSessionAnon);
    if (result.failed())
        return result;
    return readArray(answer, response.mDownloadablePacks, readPack);
}

juce::Result
QuenloClient::sendPatchMultipleUserConfigSync(const PatchMultipleUserConfigSyncRequest& request,
                                              PatchMultipleUserConfigSyncResponse& response) const
{
    nlohmann::json body = nlohmann::json::array();
    for (const auto& ns : request.mNamespaces)
        body.push_back(nlohmann::json{{"name", ns.mNamespace}, {"items", ns.itemsToJson()}});
    // The strict handler makes dump() throw on text that is not valid UTF-8. This stands outside
    // the try block below, so the exception reaches the caller; the sync thread of
    // SyncConfigManager catches it.
    const juce::URL url =
        juce::URL(mConfig.mUserConfigSyncUrl)
            .withPOSTData(juce::String::fromUTF8(
                body.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict).c_str()));
    juce::var answer;
    const auto result = commonQuenloRequestHandler(
        url, addressOptions(&response.mStatusCode).withHttpRequestCmd("POST"), &answer, sSessionAnon);
    if (result.failed())
        return result;
    const auto* elements = answer.getArray();
    if (elements == nullptr)
        return juce::Result::fail(invalidResponse);
    for (const auto& element : *elements)
    {
        const auto* object = element.getDynamicObject();
        if (object == nullptr)
            return juce::Result::fail(invalidResponse);
        SyncConfigNamespace ns;
        {
            // The user id comes from the session, not from the answer. The lock covers just this
            // copy, as another thread may replace the id at the same time.
            const juce::ScopedLock lock(sSessionAnon.mLock);
            ns.mUserId = sSessionAnon.mUserId.toStdString();
        }
        ns.mNamespace = text(*object, "name");
        try
        {
            ns.setItemsFromJson(toDocument(member(*object, "items")));
        }
        catch (const std::exception&)
        {
            return juce::Result::fail(invalidResponse);
        }
        response.mNamespaces.push_back(std::move(ns));
    }
    return juce::Result::ok();
}
