#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/** One shared object of the preset-sharing service (a preset or a pack of presets) as the service
    describes it. */
struct QuenloEntity
{
    struct ChildItem
    {
        std::string mId;
        std::string mName;
        std::string mEntityType;
    };

    std::string mId;
    std::string mName;
    std::string mEntityType;
    int32_t mDownloadCount = 0;
    int32_t mLikeCount = 0;
    juce::var mEntityMetadata;
    std::string mUserName;
    std::string mUserType;
    int32_t mUserCheckmark = 0;
    std::string mCreatedAt;
    bool mLiked = false;
    bool mDownloaded = false;
    bool mBelongs = false;
    bool mBookmarked = false;
    std::string mImage;
    std::string mImageUrl;
    std::vector<ChildItem> mChildrenPresets;
};

/** Fills the entity from one entity object; absent or mistyped members give empty texts, 0 and false.
    Children are appended. Never fails. */
juce::Result parseSingleQuenloEntity(const juce::DynamicObject& object, QuenloEntity& entity);
