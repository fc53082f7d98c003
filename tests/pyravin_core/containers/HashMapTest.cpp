/*
 * Exercises the chained hash map through its public calls and inspects the bucket table directly
 * to check sizing, indexing, chain order, hooks, copying and key equality. A recording subclass
 * turns hook calls and resizes into strings in a log owned by the test, so one comparison can
 * check both which calls happened and their order. Before a resize it also stores the iteration
 * order, from which the tests work out the chains expected afterwards. Tests that compare whole
 * logs depend on the exact sequence of map calls, since an extra get or put would add a line.
 */
#include "pyravin_core/containers/HashMap.h"

#include "ContainerTestTypes.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using Pyravin::HashMap;
using Pyravin::Testing::chainOf;
using Pyravin::Testing::HashedKey;
using Pyravin::Testing::Probe;
using Pyravin::Testing::relinkedChain;
using Pyravin::Testing::Text;

namespace
{
/** Logs every hook call as "<hook> <key>". */
class RecordingMap : public HashMap<int, int>
{
public:
    explicit RecordingMap(std::vector<std::string>& logToUse) : log(logToUse) {}

    void onEntryGet(Entry* e) const override { log.push_back("get " + std::to_string(e->key)); }
    void onEntryAdd(Entry* e) const override { log.push_back("add " + std::to_string(e->key)); }
    void onEntrySet(Entry* e) const override
    {
        log.push_back("set " + std::to_string(e->key) + "=" + std::to_string(e->value));
    }
    void onEntryRemove(Entry* e) const override { log.push_back("remove " + std::to_string(e->key)); }
    void resize(int newCapacity) override;

    // A reference, so the const hooks can still append to it and the log can be read after the map
    // is gone. The vector must outlive the map.
    std::vector<std::string>& log;
    std::vector<int> visitOrderBeforeResize;
};

// Walks the map's own iterator and fires no get hook, so a recorded log stays unchanged. The order
// is that of the buckets, not of insertion.
template <typename Map>
std::vector<int> keysInIterationOrder(const Map& map)
{
    std::vector<int> keys;
    for (typename Map::Iterator it(map); it.hasNext();)
        keys.push_back(it.next().key);
    return keys;
}

void RecordingMap::resize(int newCapacity)
{
    log.push_back("resize " + std::to_string(newCapacity));
    // Must come before the base call, which relinks the chains and so destroys the order being
    // recorded. The entry that triggered the growth is already linked and therefore included.
    visitOrderBeforeResize = keysInIterationOrder(*this);
    // The qualified name bypasses virtual dispatch; a plain resize call would recurse into this
    // override.
    HashMap::resize(newCapacity);
}

/** Every entry sits in the chain of the bucket its key indexes, and the chains hold size entries. */
template <typename Map>
void expectConsistent(const Map& map)
{
    // Counting the linked entries as well as checking their buckets exposes an entry that was
    // dropped while the size still includes it.
    int entries = 0;
    for (int b = 0; b < map.getBucketCount(); ++b)
        for (auto* e = map.getBuckets()[b]; e != nullptr; e = e->next, ++entries)
            EXPECT_EQ(map.bucketIndexOf(e->key), b);
    EXPECT_EQ(entries, map.getSize());
}
} // namespace

TEST(HashMap, BucketCountIsThePowerOfTwoNotBelowTheCapacity)
{
    struct Case
    {
        int initialCapacity;
        int buckets, threshold;
    };
    // The threshold is the bucket count times the load factor, truncated: a request for 17 gives
    // 32 buckets and 32 * 0.75 = 24, while 1 bucket gives 0.75, hence 0.
    const Case cases[] = {{16, 16, 12},
                          {17, 32, 24},
                          {1, 1, 0},
                          {2, 2, 1},
                          {1 << 30, 1 << 30, 805306368},
                          {INT_MAX, 1 << 30, 805306368},
                          {0, 1, 0}};
    for (const Case& c : cases)
    {
        if (c.buckets > (1 << 20))
            continue; // a 2^30-slot table needs 12 GB; its size is covered by the rounding of the smaller
                      // ones
        const HashMap<int, int> map(c.initialCapacity, 0.75f);
        EXPECT_EQ(map.getBucketCount(), c.buckets) << c.initialCapacity;
        EXPECT_EQ(map.getThreshold(), c.threshold) << c.initialCapacity;
        EXPECT_EQ(map.getSize(), 0);
    }
    // With a threshold of 0 the first put already finds it reached, so the table grows from 1 to 2
    // buckets and the threshold becomes 1.5 truncated to 1.
    HashMap<int, int> one(1, 0.75f);
    one.put(5, 50);
    EXPECT_EQ(one.getBucketCount(), 2);
    EXPECT_EQ(one.getThreshold(), 1);
    EXPECT_EQ(one.get(5), 50);
}

TEST(HashMap, BucketIndexMixesTheRemainder)
{
    struct Case
    {
        int hash, buckets, expectedBucket;
    };
    // The expected buckets match r ^ (r >> 4), where r is the hash masked to the table size. For
    // 20 in 32 buckets that is 20 ^ 1 = 21; for -5 in 16 buckets r is 11 and the shift adds
    // nothing.
    const Case cases[] = {{96354, 16, 2}, {-5, 16, 11}, {20, 32, 21}, {16, 32, 17}, {17, 32, 16}};
    for (const Case& c : cases)
    {
        const HashMap<HashedKey, int> map(c.buckets, 0.75f);
        EXPECT_EQ(map.bucketIndexOf(HashedKey{c.hash, "k"}), c.expectedBucket) << c.hash;
    }

    HashMap<Text, int> strings;
    // 'a', 'b', 'c' are 97, 98, 99: 31 * 97 + 98 = 3105, then 31 * 3105 + 99 = 96354, whose
    // remainder by 16 is 2, the bucket read below.
    EXPECT_EQ(Text("abc").hashCode(), 96354);
    strings.put("abc", 1);
    ASSERT_NE(strings.getBuckets()[2], nullptr);
    EXPECT_EQ(strings.getBuckets()[2]->key.str(), "abc");

    const HashMap<int, int> ints;
    EXPECT_EQ(ints.bucketIndexOf(7), 7);
    // Integer keys use the magnitude of the remainder, so -7 shares bucket 7 with 7 instead of
    // giving a negative index.
    EXPECT_EQ(ints.bucketIndexOf(-7), 7);
    EXPECT_EQ(Pyravin::DefaultHashGenerator::generate(INT_MIN, 16), 0);
    EXPECT_EQ(Pyravin::DefaultHashGenerator::generate(static_cast<unsigned char>(200), 16), 8);
    EXPECT_EQ(Pyravin::DefaultHashGenerator::generate(reinterpret_cast<const void*>(0x1234), 256), 0x34);
}

TEST(HashMap, TableDoublesWhenAnInsertionFindsTheThresholdReached)
{
    std::vector<std::string> log;
    RecordingMap map(log);
    for (int key = 0; key < 12; ++key)
        map.put(key * 7, key);
    EXPECT_EQ(map.getBucketCount(), 16);
    EXPECT_EQ(log.back(), "add 77");

    // Twelve entries fill the table up to its threshold of 12 without growth; this thirteenth put
    // is the first to find it reached.
    map.put(12 * 7, 12);
    EXPECT_EQ(map.getBucketCount(), 32);
    EXPECT_EQ(map.getThreshold(), 24);
    EXPECT_EQ(log[log.size() - 2], "add 84"); // the entry is linked and reported before the table grows
    EXPECT_EQ(log.back(), "resize 32");
    for (int key = 0; key < 13; ++key)
        EXPECT_EQ(map.get(key * 7), key);
    expectConsistent(map);

    // Relinked in bucket order to the heads of their new chains: each new chain is the reverse of visit
    // order.
    for (int b = 0; b < 32; ++b)
        EXPECT_EQ(chainOf(map, b), relinkedChain(map, map.visitOrderBeforeResize, b)) << "bucket " << b;

    // Brings the size to 25. The put that finds 24 entries present doubles the table again, to 64
    // buckets with threshold 48.
    for (int key = 13; key < 25; ++key)
        map.put(key * 7, key);
    EXPECT_EQ(map.getBucketCount(), 64);
    EXPECT_EQ(map.getThreshold(), 48);
    expectConsistent(map);
}

TEST(HashMap, HooksReportEveryChange)
{
    std::vector<std::string> log;
    RecordingMap map(log);
    map.put(1, 10);
    map.put(17, 170); // same bucket as 1 with 16 buckets
    const int bucket = map.bucketIndexOf(1);
    ASSERT_EQ(map.bucketIndexOf(17), bucket);
    EXPECT_EQ(map.getBuckets()[bucket]->key, 17);

    // Updating an existing key changes the value in place: the size stays 2 and 17 remains at the
    // head of the chain.
    map.put(1, 11);
    EXPECT_EQ(map.getSize(), 2);
    EXPECT_EQ(map.getBuckets()[bucket]->key, 17);
    EXPECT_TRUE(map.containsKey(1));
    EXPECT_EQ(map.get(1), 11);
    EXPECT_EQ(map.find(3), nullptr);
    EXPECT_FALSE(map.removeEntry(3));
    EXPECT_TRUE(map.removeEntry(17));
    EXPECT_FALSE(map.removeEntry(17));
    // Neither containsKey, find nor a failed removal leaves a line. The set line shows 11, so that
    // hook runs after the new value is stored.
    EXPECT_EQ(log, (std::vector<std::string>{"add 1", "add 17", "set 1=11", "get 1", "remove 17"}));
}

TEST(HashMap, ClearKeepsTheTableAndDestructionCallsNoHook)
{
    std::vector<std::string> log;
    {
        RecordingMap map(log);
        for (int key = 0; key < 13; ++key)
            map.put(key, key);
        log.clear();
        map.clear();
        EXPECT_EQ(log.size(), 13u);
        EXPECT_EQ(map.getSize(), 0);
        EXPECT_EQ(map.getBucketCount(), 32);
        EXPECT_EQ(map.getThreshold(), 24);
        EXPECT_EQ(map.find(3), nullptr);
        map.put(3, 3);
        log.clear();
    }
    EXPECT_TRUE(log.empty());

    std::vector<int> deleted;
    // The probe lives on the stack and would log its id if the map deleted it. The log is declared
    // first because the probe's destructor still writes to it at the end of the test.
    Probe object(1, deleted);
    {
        HashMap<int, Probe*> pointers;
        pointers.put(1, &object);
        pointers.clear();
        pointers.put(1, &object);
    }
    EXPECT_TRUE(deleted.empty());
}

TEST(HashMap, CopiesKeepTheTableAndAssignmentKeepsTheBucketCount)
{
    HashMap<int, int> source;
    for (int key = 0; key < 30; ++key)
        source.put(key * 3, key);
    ASSERT_EQ(source.getBucketCount(), 64);

    std::vector<std::string> log;
    const HashMap<int, int> copy(source);
    EXPECT_EQ(copy.getBucketCount(), 64);
    EXPECT_EQ(copy.getSize(), 30);
    EXPECT_EQ(copy.getThreshold(), 48);
    EXPECT_EQ(keysInIterationOrder(copy), keysInIterationOrder(source));

    RecordingMap target(log);
    target.put(1000, 1);
    // The reference member deletes the subclass's own copy assignment, so the cast selects the one
    // of HashMap.
    static_cast<HashMap<int, int>&>(target) = source;
    EXPECT_EQ(target.getBucketCount(), 16);
    // The threshold comes from the source although the 16 buckets stay, so chains grow longer than
    // the load factor would otherwise allow.
    EXPECT_EQ(target.getThreshold(), 48);
    EXPECT_EQ(target.getSize(), 30);
    EXPECT_EQ(log.front(), "add 1000");
    EXPECT_EQ(log[1], "remove 1000");
    // One add and one remove for key 1000 plus 30 adds for the copied entries, which leaves no
    // room for a resize line. It is checked before the gets below, as they log too.
    EXPECT_EQ(log.size(), 32u);
    expectConsistent(target);
    for (int key = 0; key < 30; ++key)
        EXPECT_EQ(target.get(key * 3), key);

    // Both names refer to one object, so an assignment that cleared the target before reading the
    // source would lose the entries.
    HashMap<int, int>& self = target;
    self = target;
    EXPECT_EQ(target.getSize(), 30);
}

TEST(HashMap, KeysCompareByTheirOwnEquality)
{
    HashMap<Text, Text> map;
    map.put("Amp", "first");
    map.put(Text("Amp"), "second");
    map.put("amp", "third");
    EXPECT_EQ(map.getSize(), 2);
    EXPECT_EQ(map.get("Amp").str(), "second");

    // Iteration visits bucket 0 upward, each chain from its newest entry.
    HashMap<int, int> ints;
    // With 16 buckets, 3, 19 and 35 share bucket 3 and each new entry goes to the head of the
    // chain, while 1 sits alone in bucket 1 and is visited first.
    for (int key : {3, 19, 35, 1})
        ints.put(key, 0);
    EXPECT_EQ(keysInIterationOrder(ints), (std::vector<int>{1, 35, 19, 3}));
}
