/*
 * Checks the merge rules of a SyncConfigNamespace, its stored text form and its round trip through
 * the database. Items are compared one by one by timestamp, and the dirty flag tells whether a
 * namespace has something left to upload. The first two tests work in memory. The last two open a
 * DbStorage in a temporary folder and read the row back, so they see what was written and not just
 * what the object holds.
 */
#include "integrations/quenlo/config_sync/SyncConfigNamespace.h"
#include "integrations/quenlo/usage_reporting/DbStorage.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

namespace
{
const std::string key(64, 'a');

SyncConfigNamespace copyOf(const std::string& userId,
                           std::initializer_list<std::pair<std::string, SyncConfigItem>> items)
{
    SyncConfigNamespace ns;
    ns.mNamespace = "favourites";
    ns.mUserId = userId;
    for (const auto& [k, item] : items)
        ns.mItems[k] = item;
    return ns;
}

struct StoredRow
{
    bool present = false;
    std::string items;
    bool dirty = false;
};

// A missing row yields the contents of a default namespace, whose items look like those of an
// empty stored one, so only the present field tells the two apart.
StoredRow readRow(DbStorage& storage, const std::string& userId, const std::string& name)
{
    const auto row = storage.readNamespace(userId, name);
    const SyncConfigNamespace read = row ? SyncConfigNamespace::fromStorage(*row) : SyncConfigNamespace();
    return {row.has_value(), read.getItemsForStorage(), read.getDirtyForStorage()};
}
} // namespace

TEST(SyncConfigNamespace, MergeKeepsTheNewerStampAndTheHeldValueOnATie)
{
    struct Case
    {
        const char* name;
        int64_t heldStamp;
        int64_t theirStamp;
        bool taken;
    };
    const Case cases[] = {
        {"newer theirs", 10, 11, true},
        {"equal stamps", 10, 10, false},
        {"older theirs", 10, 9, false},
        {"negative is older", 0, -5, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto mine = copyOf("u1", {{"a", {"held", c.heldStamp}}, {"only-mine", {1, 1}}});
        // Cleared first so that the flag afterwards reflects the merge alone. "only-mine" is
        // unknown to the other side and must survive, since a merge does not delete.
        mine.mDirty = false;
        mine.mergeValuesRaw(copyOf("u1", {{"a", {"theirs", c.theirStamp}}}));
        EXPECT_EQ(mine.mItems.at("a").value, c.taken ? "theirs" : "held");
        EXPECT_EQ(mine.mDirty, c.taken);
        EXPECT_EQ(mine.mItems.count("only-mine"), 1u);
    }

    auto mine = copyOf("u1", {});
    mine.mergeValuesRaw(copyOf("u2", {{"a", {"x", 5}}}));
    EXPECT_TRUE(mine.mItems.empty()) << "another user's copy is ignored";
    // A key not held yet is taken even when its value is null, so the timestamp is checked here.
    mine.mergeValuesRaw(copyOf("u1", {{"new", {nullptr, 3}}}));
    EXPECT_EQ(mine.mItems.at("new").timestamp, 3);
    EXPECT_TRUE(mine.mDirty);

    // Stamp 1 is older than the held 3, and a merge would refuse it.
    mine.setValueNoSync("new", 42, 1);
    EXPECT_EQ(mine.mItems.at("new").value, 42) << "setting a value does not compare stamps";
}

TEST(SyncConfigNamespace, ItemsTextIsCompactSortedAndReadsBack)
{
    auto ns = copyOf("u", {{"b", {nlohmann::json{{"z", 1}, {"a", "é"}}, 2}}, {"a", {true, 1}}});
    // Keys are sorted inside values too, so "a" precedes "z" although it was given second, and "é"
    // is written unescaped.
    EXPECT_EQ(ns.getItemsForStorage(),
              R"({"a":{"timestamp":1,"value":true},"b":{"timestamp":2,"value":{"a":"é","z":1}}})");
    EXPECT_EQ(copyOf("u", {}).getItemsForStorage(), "{}");

    SyncConfigNamespace read;
    // A fractional timestamp is cut to a whole number, 1.5 to 1, and unknown fields are ignored.
    read.setItemsFromStorage(R"({"k":{"value":[1,2],"timestamp":1.5,"extra":0}})");
    EXPECT_EQ(read.mItems.at("k").timestamp, 1);
    EXPECT_EQ(read.mItems.at("k").value, nlohmann::json::array({1, 2}));

    // In order: no timestamp, a timestamp given as text, an item that is not an object, cut-off
    // JSON, and a comment, which the parser does not accept.
    for (const char* bad :
         {R"({"k":{"value":1}})", R"({"k":{"value":1,"timestamp":"3"}})", R"({"k":5})", "[", "/* c */ {}"})
        EXPECT_ANY_THROW(read.setItemsFromStorage(bad)) << bad;
}

TEST(SyncConfigNamespace, ConstructionLoadsAndWritesBackItsRow)
{
    PyravinTest::TempFolder folder;
    auto storage = DbStorage::getInstance(folder.file(".dbqo"), key);

    // With no row to load, the constructor writes an empty one. The new object is dirty while its
    // row is stored as clean.
    SyncConfigNamespace fresh("favourites", "u1", true, *storage);
    EXPECT_TRUE(fresh.mDirty);
    auto row = readRow(*storage, "u1", "favourites");
    EXPECT_TRUE(row.present);
    EXPECT_EQ(row.items, "{}");
    EXPECT_FALSE(row.dirty);

    // setValue writes the row itself, so a second object built from the same storage finds the
    // item and its stamp.
    fresh.setValue(*storage, "pack", "A", 100);
    SyncConfigNamespace again("favourites", "u1", true, *storage);
    EXPECT_EQ(again.mItems.at("pack").value, "A");
    EXPECT_EQ(again.mItems.at("pack").timestamp, 100);
    EXPECT_TRUE(readRow(*storage, "u1", "favourites").dirty);

    EXPECT_FALSE(readRow(*storage, "u2", "favourites").present) << "rows of other users are untouched";
}

TEST(SyncConfigNamespace, MergeFromServerCleansOrKeepsDirtyAndStores)
{
    PyravinTest::TempFolder folder;
    auto storage = DbStorage::getInstance(folder.file(".dbqo"), key);
    SyncConfigNamespace ns("favourites", "u1", true, *storage);
    ns.setValue(*storage, "a", 1, 100);

    // Stamp 50 loses to the held 100, so nothing is taken and the flag raised by setValue is
    // cleared.
    ns.mergeFromServer(*storage, copyOf("u1", {{"a", {0, 50}}}));
    EXPECT_FALSE(ns.mDirty) << "nothing newer on the service";

    // Stamp 500 would win over 100, but the user id differs, so neither the items nor the flag
    // change.
    ns.mergeFromServer(*storage, copyOf("other", {{"a", {9, 500}}}));
    EXPECT_FALSE(ns.mDirty);
    EXPECT_EQ(ns.mItems.at("a").value, 1);

    // Taking "b" makes the namespace dirty again, and the merge stores both items without a
    // separate save.
    ns.mergeFromServer(*storage, copyOf("u1", {{"b", {"new", 200}}}));
    EXPECT_TRUE(ns.mDirty);
    EXPECT_EQ(readRow(*storage, "u1", "favourites").items,
              R"({"a":{"timestamp":100,"value":1},"b":{"timestamp":200,"value":"new"}})");
}
