/*
 * Checks that the linked map keeps a list of its entries beside the hash table, ordered by
 * insertion or, when the third constructor argument is true, by latest access. Each test performs
 * a few calls and compares the listed keys with the expected sequence. Growth must leave that list
 * alone while the bucket chains are rebuilt from it.
 */
#include "pyravin_core/containers/LinkedHashMap.h"

#include "ContainerTestTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Pyravin::LinkedHashMap;
using Pyravin::Testing::chainOf;
using Pyravin::Testing::relinkedChain;
using Pyravin::Testing::Text;

namespace
{
// Reads the list directly instead of calling get on the map, which would reorder an access-ordered
// map while it is being examined.
template <typename Map>
std::vector<int> orderOf(const Map& map)
{
    std::vector<int> keys;
    for (int i = 0; i < map.order.count; ++i)
        keys.push_back(map.order.get(i)->key);
    return keys;
}
} // namespace

TEST(LinkedHashMap, InsertionOrderIgnoresUpdatesAndReads)
{
    LinkedHashMap<int, int> map(16, 0.75f, false);
    for (int key : {1, 2, 1, 3})
        map.put(key, key * 10);
    EXPECT_EQ(orderOf(map), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(map.get(1), 10);
    EXPECT_EQ(orderOf(map), (std::vector<int>{1, 2, 3}));
    // Removal gives up the position, so putting 2 back appends it after 3 instead of restoring it
    // between 1 and 3.
    map.removeEntry(2);
    map.put(2, 20);
    EXPECT_EQ(orderOf(map), (std::vector<int>{1, 3, 2}));
    map.clear();
    EXPECT_EQ(map.order.count, 0);
}

TEST(LinkedHashMap, AccessOrderPutsTheLatestEntryFirst)
{
    LinkedHashMap<int, int> map(16, 0.75f, true);
    for (int key : {1, 2, 3})
        map.put(key, key);
    EXPECT_EQ(orderOf(map), (std::vector<int>{3, 2, 1}));
    map.get(1);
    EXPECT_EQ(orderOf(map), (std::vector<int>{1, 3, 2}));
    map.put(2, 22);
    EXPECT_EQ(orderOf(map), (std::vector<int>{2, 1, 3}));
    // Entry 2 is already first, so reading it again must leave the list intact.
    map.get(2);
    EXPECT_EQ(orderOf(map), (std::vector<int>{2, 1, 3}));
    // A containsKey call does not count as an access: 3 stays last.
    EXPECT_TRUE(map.containsKey(3));
    EXPECT_EQ(orderOf(map), (std::vector<int>{2, 1, 3}));
    map.removeEntry(1);
    EXPECT_EQ(orderOf(map), (std::vector<int>{2, 3}));
}

TEST(LinkedHashMap, GrowthKeepsTheOrderInBothModes)
{
    for (bool accessOrder : {false, true})
    {
        LinkedHashMap<int, int> map(16, 0.75f, accessOrder);
        for (int key = 0; key < 12; ++key)
            map.put(key * 5, key);
        // In access order this moves 20 to the front, so the list is no longer simply the reverse
        // of insertion; in insertion order it changes nothing.
        map.get(20);
        const std::vector<int> before = orderOf(map);
        // The thirteenth entry exceeds the threshold of 12 and doubles the table. It joins the
        // front of the list in access order and the back otherwise.
        map.put(60, 12);
        EXPECT_EQ(map.getBucketCount(), 32);
        EXPECT_EQ(map.isAccessOrder(), accessOrder);
        std::vector<int> expected = before;
        if (accessOrder)
            expected.insert(expected.begin(), 60);
        else
            expected.push_back(60);
        EXPECT_EQ(orderOf(map), expected);
        for (int key = 0; key < 13; ++key)
            EXPECT_TRUE(map.containsKey(key * 5));
        // Within a new bucket the entries stand in the reverse of their list positions.
        const std::vector<int> listed = orderOf(map);
        for (int b = 0; b < 32; ++b)
            EXPECT_EQ(chainOf(map, b), relinkedChain(map, listed, b)) << "bucket " << b;
        EXPECT_EQ(map.get(35), 7);
    }
}

TEST(LinkedHashMap, GroupsNamesInTheOrderTheyFirstAppear)
{
    LinkedHashMap<Text, int> groups(16, 0.75f, false);
    // The repeated names only update their entries, so five puts leave three groups, each at the
    // position of its first appearance.
    for (const char* name : {"Vintage", "Modern", "Vintage", "British", "Modern"})
        groups.put(name, 0);
    ASSERT_EQ(groups.order.count, 3);
    EXPECT_EQ(groups.order.get(0)->key.str(), "Vintage");
    EXPECT_EQ(groups.order.get(1)->key.str(), "Modern");
    EXPECT_EQ(groups.order.get(2)->key.str(), "British");
}
