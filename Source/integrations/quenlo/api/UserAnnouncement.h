/*
 * Holds one announcement of either kind, with mType telling which of the optional fields
 * readAnnouncement has filled.
 */
#pragma once

#include "QuenloEntity.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <unordered_map>

/** One announcement of the service: a shared preset ("trace_pack") or a downloadable pack
    ("downloadable_pack"). */
struct UserAnnouncement
{
    enum class UserAnnouncementType
    {
        TracePack = 0,
        DownloadablePack = 1,
    };

    static const std::unordered_map<std::string, UserAnnouncementType> enumMapping;

    std::string mId;
    std::string mTitle;
    std::string mDescription;
    std::string mReleaseDate;
    std::string mImage;
    std::string mImageUrl;
    UserAnnouncementType mType = UserAnnouncementType::TracePack;
    bool mSeen = false;
    /* Filled for TracePack. The three optionals after it are filled for DownloadablePack and stay
       empty otherwise. */
    std::optional<QuenloEntity> mPreset;
    std::optional<int32_t> mVersion;
    std::optional<nlohmann::json> mEntityMetadata;
    std::optional<std::string> mFilenameInBucket;
};
