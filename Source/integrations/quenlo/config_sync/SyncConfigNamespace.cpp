/*
 * Keeps one user's configuration items, merges copies of them by timestamp and moves them between
 * memory, database rows and JSON. Changes and merges alter the memory first; syncWithLocalDb then
 * takes in the stored row and writes the union back. Rows and answers of the service become the
 * same kind of object, so one merge serves both. The dirty flag travels with the row, and taking
 * over an item during a merge raises it.
 */
#include "SyncConfigNamespace.h"

#include "integrations/quenlo/usage_reporting/DbStorage.h"
#include "integrations/quenlo/utils/JsonLimits.h"

#include <stdexcept>

void to_json(nlohmann::json& json, const SyncConfigItem& item)
{
    json = nlohmann::json{{"timestamp", item.timestamp}, {"value", item.value}};
}

void from_json(const nlohmann::json& json, SyncConfigItem& item)
{
    const auto& stamp = json.at("timestamp");
    // Text, null and other non-numbers are refused here; a missing key already throws in at().
    if (!stamp.is_number())
        throw nlohmann::json::type_error::create(302, "timestamp is not a number", &json);
    item.value = json.at("value");
    // A fractional stamp is cut toward zero, so 1700.9 is read as 1700.
    item.timestamp =
        stamp.is_number_float() ? static_cast<int64_t>(stamp.get<double>()) : stamp.get<int64_t>();
}

SyncConfigNamespace::SyncConfigNamespace(std::string name, std::string userId, bool isCloud,
                                         DbStorage& storage)
    : mNamespace(std::move(name)), mUserId(std::move(userId)), mDirty(false), mIsCloud(isCloud)
{
    syncWithLocalDb(storage);
    // Set after the sync, so this raises the flag in memory only. The row just written is dirty
    // only if at least one stored item was merged in.
    mDirty = true;
}

void SyncConfigNamespace::setValueNoSync(const std::string& key, nlohmann::json value, int64_t timestamp)
{
    mItems[key] = SyncConfigItem{std::move(value), timestamp};
    mDirty = true;
}

void SyncConfigNamespace::setValue(DbStorage& storage, const std::string& key, nlohmann::json value,
                                   int64_t timestamp)
{
    setValueNoSync(key, std::move(value), timestamp);
    syncWithLocalDb(storage);
}

// A copy of another user is ignored. With a held stamp of 100, an incoming 100 is skipped and 101
// replaces the value.
void SyncConfigNamespace::mergeValuesRaw(const SyncConfigNamespace& other)
{
    if (other.mUserId != mUserId)
        return;
    for (const auto& [key, theirs] : other.mItems)
    {
        const auto held = mItems.find(key);
        if (held != mItems.end() && held->second.timestamp >= theirs.timestamp)
            continue;
        setValueNoSync(key, theirs.value, theirs.timestamp);
    }
}

void SyncConfigNamespace::mergeFromServer(DbStorage& storage, const SyncConfigNamespace& fromServer)
{
    if (fromServer.mUserId != mUserId)
        return;
    // Cleared before merging, because setValueNoSync raises the flag again for an item taken from
    // the answer or from the stored row.
    mDirty = false;
    mergeValuesRaw(fromServer);
    syncWithLocalDb(storage);
}

void SyncConfigNamespace::syncWithLocalDb(DbStorage& storage)
{
    // Reading and writing share the transaction, so no other writer's items can slip in between
    // and be overwritten. An unreadable row throws before the replacement.
    DbStorage::ExclusiveTransaction transaction(storage);
    if (const auto stored = storage.readNamespace(mUserId, mNamespace))
        mergeValuesRaw(fromStorage(*stored));
    storage.replaceNamespace(toStorage());
}

ConfigNamespaceRow SyncConfigNamespace::toStorage() const
{
    return {mNamespace, getItemsForStorage(), mUserId, mDirty};
}

// The row has no cloud mark, so mIsCloud stays false in the result.
SyncConfigNamespace SyncConfigNamespace::fromStorage(const ConfigNamespaceRow& row)
{
    SyncConfigNamespace ns;
    ns.setNamespaceFromStorage(row.mNamespace);
    ns.setItemsFromStorage(row.mItems);
    ns.setUserIdFromStorage(row.mUserId);
    ns.setDirtyFromStorage(row.mDirty);
    return ns;
}

nlohmann::json SyncConfigNamespace::itemsToJson() const
{
    nlohmann::json items = nlohmann::json::object();
    for (const auto& [key, item] : mItems)
        items[key] = item;
    return items;
}

void SyncConfigNamespace::setItemsFromJson(const nlohmann::json& items)
{
    if (!items.is_object())
        throw nlohmann::json::type_error::create(302, "items is not an object", &items);
    // Parsed aside and moved in at the end, so an invalid item throws without disturbing the items
    // held.
    std::unordered_map<std::string, SyncConfigItem> parsed;
    for (const auto& [key, value] : items.items())
        parsed[key] = value.get<SyncConfigItem>();
    mItems = std::move(parsed);
}

std::string SyncConfigNamespace::getItemsForStorage() const
{
    // The strict handler throws on invalid UTF-8 instead of storing altered text.
    return itemsToJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

void SyncConfigNamespace::setItemsFromStorage(const std::string& text)
{
    // Checked on the raw text, before the parser builds anything from it.
    if (const auto excess = JsonLimits().check(text))
        throw std::runtime_error("Stored configuration items: the text " + *excess);
    setItemsFromJson(nlohmann::json::parse(text, nullptr, true, false));
}
