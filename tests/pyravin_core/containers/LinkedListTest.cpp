/*
 * Checks LinkedList both through its indexes and through the raw node links. Index 0 is the oldest
 * element and head the newest, so add() moves the head while the earlier indexes stay put. The
 * tests build lists with listOf(), change them by insert() or remove(), and read them back with
 * valuesOf(), which also compares order and count.
 */
#include "pyravin_core/containers/LinkedList.h"

#include "ContainerTestTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Pyravin::LinkedList;

namespace
{
std::vector<int> valuesOf(const LinkedList<int>& list)
{
    std::vector<int> values;
    for (int i = 0; i < list.count; ++i)
        values.push_back(list.get(i));
    return values;
}

LinkedList<int> listOf(std::initializer_list<int> values)
{
    LinkedList<int> list;
    for (int v : values)
        list.add(v);
    return list;
}
} // namespace

TEST(LinkedList, IndexZeroIsTheOldestAndTheHeadTheNewest)
{
    // After the three adds, index 2 and head are the same node. Removing index 2 must therefore
    // move head back to value 2, and removing index 0 afterwards must leave a single node with no
    // neighbour on either side.
    LinkedList<int> list = listOf({1, 2, 3});
    EXPECT_EQ(list.get(0), 1);
    EXPECT_EQ(list.get(2), 3);
    EXPECT_EQ(list.head->value, 3);
    EXPECT_EQ(list.remove(2), 3);
    EXPECT_EQ(valuesOf(list), std::vector<int>({1, 2}));
    EXPECT_EQ(list.head->value, 2);
    EXPECT_EQ(list.remove(0), 1);
    EXPECT_EQ(valuesOf(list), std::vector<int>({2}));
    EXPECT_EQ(list.head->next, nullptr);
    EXPECT_EQ(list.head->previous, nullptr);
}

TEST(LinkedList, InsertLinksOnTheOlderSide)
{
    struct Case
    {
        int index;
        std::vector<int> expected;
        int head;
    };
    // An index equal to the count, here 3, puts 9 behind the newest element and makes it the head.
    // With the other indexes the head keeps value 3.
    const Case cases[] = {
        {0, {9, 1, 2, 3}, 3}, {3, {1, 2, 3, 9}, 9}, {2, {1, 2, 9, 3}, 3}, {1, {1, 9, 2, 3}, 3}};
    for (const Case& c : cases)
    {
        LinkedList<int> list = listOf({1, 2, 3});
        list.insert(c.index, 9);
        EXPECT_EQ(valuesOf(list), c.expected) << c.index;
        EXPECT_EQ(list.head->value, c.head);
        // Both directions agree.
        std::vector<int> backwards;
        // previous leads from the oldest node towards the head, the opposite way to next. A link
        // patched on one side only would show up here.
        for (auto* n = list.oldest(); n != nullptr; n = n->previous)
            backwards.push_back(n->value);
        EXPECT_EQ(backwards, c.expected);
    }
    LinkedList<int> empty;
    empty.insert(0, 9);
    EXPECT_EQ(valuesOf(empty), std::vector<int>({9}));
}

TEST(LinkedList, RemovingTheHeadRepeatedlyEmptiesTheList)
{
    LinkedList<int> list = listOf({1, 2, 3, 4});
    // count - 1 is the head's index, so the values come out newest first: 4, 3, 2, 1.
    for (int expected = 4; expected >= 1; --expected)
        EXPECT_EQ(list.remove(list.count - 1), expected);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.head, nullptr);
}

TEST(LinkedList, CopiesKeepTheOrderAndPointersAreNotDeleted)
{
    const LinkedList<int> source = listOf({1, 2, 3});
    const LinkedList<int> copy(source);
    EXPECT_EQ(valuesOf(copy), std::vector<int>({1, 2, 3}));

    std::vector<int> log;
    Pyravin::Testing::Probe object(1, log);
    {
        LinkedList<Pyravin::Testing::Probe*> pointers;
        pointers.add(&object);
    }
    EXPECT_TRUE(log.empty());

    Pyravin::Testing::Tracked::resetCounts();
    {
        LinkedList<Pyravin::Testing::Tracked> tracked;
        tracked.add(Pyravin::Testing::Tracked(1));
        tracked.add(Pyravin::Testing::Tracked(2));
        tracked.remove(0);
    }
    // The 2 stands for the temporaries Tracked(1) and Tracked(2). Beyond those, each copy must be
    // matched by one destruction, whether the element left through remove() or with the list.
    EXPECT_EQ(Pyravin::Testing::Tracked::counts.destructions, Pyravin::Testing::Tracked::counts.copies + 2);
}
