#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <unordered_map>

class DbStorage;
struct ConfigNamespaceRow;

/** One configuration value with the wall-clock time (ms since 1970 UTC) of its change. */
struct SyncConfigItem
{
    nlohmann::json value;
    int64_t timestamp = 0;
};

void to_json(nlohmann::json& json, const SyncConfigItem& item);
void from_json(const nlohmann::json& json, SyncConfigItem& item);

/** A named set of configuration items of one service user. Two copies are reconciled item by item: the
    newer stamp wins, a tie keeps the value already held, nothing is ever deleted. Every storing merges the
    stored row into memory first and then writes the result, inside one exclusive transaction. */
class SyncConfigNamespace
{
public:
    /** Loads and writes back the row of (user id, name); the namespace is dirty afterwards. Database errors
        propagate. */
    SyncConfigNamespace(std::string name, std::string userId, bool isCloud, DbStorage& storage);

    /** An empty namespace without storage (answers of the service, rows being read). */
    SyncConfigNamespace() = default;

    void setValueNoSync(const std::string& key, nlohmann::json value, int64_t timestamp);
    void setValue(DbStorage& storage, const std::string& key, nlohmann::json value, int64_t timestamp);
    void mergeValuesRaw(const SyncConfigNamespace& other);
    void mergeFromServer(DbStorage& storage, const SyncConfigNamespace& fromServer);
    void syncWithLocalDb(DbStorage& storage);

    std::string getNamespaceForStorage() const { return mNamespace; }
    void setNamespaceFromStorage(std::string name) { mNamespace = std::move(name); }
    /** The items object as compact JSON text, keys in ascending byte order. */
    std::string getItemsForStorage() const;
    void setItemsFromStorage(const std::string& text);
    std::string getUserIdForStorage() const { return mUserId; }
    void setUserIdFromStorage(std::string userId) { mUserId = std::move(userId); }
    bool getDirtyForStorage() const { return mDirty; }
    void setDirtyFromStorage(bool dirty) { mDirty = dirty; }
    /** The namespace as its row of the table "config_namespaces". */
    ConfigNamespaceRow toStorage() const;
    /** The namespace a stored row holds; throws where its items are no object of items within the limits. */
    static SyncConfigNamespace fromStorage(const ConfigNamespaceRow& row);

    /** The items as one JSON object, as they travel to the service. */
    nlohmann::json itemsToJson() const;
    /** Replaces the items from a JSON object; throws the JSON library's error for anything else. */
    void setItemsFromJson(const nlohmann::json& items);

    std::string mNamespace;
    std::unordered_map<std::string, SyncConfigItem> mItems;
    std::string mUserId;
    bool mDirty = false;
    bool mIsCloud = false;
};
