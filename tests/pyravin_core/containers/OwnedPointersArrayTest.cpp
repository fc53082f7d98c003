/*
 * Checks when OwnedPointersArray deletes the objects it holds and when it merely lets go of them.
 * Each Probe writes its id into the fixture's log as it is deleted, so a test compares two things:
 * the ids still in the array and the ids in the log, in order. Arrays are built by arrayOf() and
 * read by idsOf(), with 0 standing for an empty slot in both. PointersArray serves as the argument
 * type for bulk operations and does not own what it lists.
 */
#include "pyravin_core/containers/OwnedPointersArray.h"

#include "ContainerTestTypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using Pyravin::OwnedPointersArray;
using Pyravin::PointersArray;
using Pyravin::Testing::Probe;

namespace
{
/** Fixture whose objects A (1), B (2), D (4), E (5) log their deletion. */
class OwnedPointersArrayTest : public ::testing::Test
{
protected:
    // The new object belongs to nobody until an array takes it. It keeps using the fixture's log,
    // which outlives the arrays local to a test body.
    Probe* make(int id) { return new Probe(id, log); }

    // Returned through a unique_ptr so that a test can trigger the array's destructor with reset()
    // and inspect the log afterwards.
    std::unique_ptr<OwnedPointersArray<Probe>> arrayOf(std::initializer_list<int> ids)
    {
        auto array = std::make_unique<OwnedPointersArray<Probe>>();
        for (int id : ids)
            array->add(id == 0 ? nullptr : make(id));
        return array;
    }

    static std::vector<int> idsOf(const OwnedPointersArray<Probe>& array)
    {
        std::vector<int> ids;
        for (int i = 0; i < array.count; ++i)
            ids.push_back(array[i] == nullptr ? 0 : array[i]->id);
        return ids;
    }

    std::vector<int> log;
};
} // namespace

TEST_F(OwnedPointersArrayTest, SetReplacesAndDeletesTheOldObject)
{
    auto array = arrayOf({1, 2, 5});
    Probe* const b = (*array)[1];
    // Storing the pointer a slot already holds must report no change and delete nothing, or the
    // slot would be left with a dead object.
    EXPECT_FALSE(array->set(1, b));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(array->set(1, make(4)));
    EXPECT_EQ(idsOf(*array), std::vector<int>({1, 4, 5}));
    EXPECT_EQ(log, std::vector<int>({2}));

    auto single = arrayOf({1});
    // Setting nullptr deletes object 1 but keeps the slot, so the count stays 1. Filling the empty
    // slot then deletes nothing, and the log still ends at {2, 1}, where the 2 comes from the
    // first half of the test.
    EXPECT_TRUE(single->set(0, nullptr));
    EXPECT_EQ(single->count, 1);
    Probe* const a = make(7);
    EXPECT_TRUE(single->set(0, a));
    EXPECT_FALSE(single->set(0, a));
    EXPECT_EQ(log, std::vector<int>({2, 1}));
}

TEST_F(OwnedPointersArrayTest, RemovalsDeleteWhatTheyTakeOut)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas below cannot capture anything. They reach the
        // objects through the array they are given, as a[1] does for object 2.
        void (*operation)(OwnedPointersArray<Probe>&);
        std::vector<int> remaining;
        std::vector<int> deleted;
    };
    // Each operation starts from {1, 2, 4, 5}. zeroFill and removeRange drop objects without
    // deleting them, and move only reorders. removeFrom(4) starts at the count and so removes
    // nothing.
    const Case cases[] = {
        {"remove(0)", [](OwnedPointersArray<Probe>& a) { EXPECT_EQ(a.remove(0), nullptr); }, {2, 4, 5}, {1}},
        {"removeFirst",
         [](OwnedPointersArray<Probe>& a) { EXPECT_EQ(a.removeFirst(), nullptr); },
         {2, 4, 5},
         {1}},
        {"removeLast", [](OwnedPointersArray<Probe>& a) { a.removeLast(); }, {1, 2, 4}, {5}},
        {"removeFrom(1)", [](OwnedPointersArray<Probe>& a) { a.removeFrom(1); }, {1}, {2, 4, 5}},
        {"removeFrom(4)", [](OwnedPointersArray<Probe>& a) { a.removeFrom(4); }, {1, 2, 4, 5}, {}},
        {"removeAllOccurences(B)",
         [](OwnedPointersArray<Probe>& a) { a.removeAllOccurences(a[1]); },
         {1, 4, 5},
         {2}},
        {"resize(1)", [](OwnedPointersArray<Probe>& a) { a.resize(1); }, {1}, {2, 4, 5}},
        {"zeroFill", [](OwnedPointersArray<Probe>& a) { a.zeroFill(); }, {0, 0, 0, 0}, {}},
        {"removeRange", [](OwnedPointersArray<Probe>& a) { a.removeRange(0, 1, true); }, {4, 5}, {}},
        {"move(0, 3)", [](OwnedPointersArray<Probe>& a) { a.move(0, 3); }, {2, 4, 5, 1}, {}},
    };
    for (const Case& c : cases)
    {
        // The previous round's array was destroyed at the end of its scope and logged its
        // remaining objects, so the log has to be emptied first.
        log.clear();
        auto array = arrayOf({1, 2, 4, 5});
        // Saved before the operation, because zeroFill and removeRange leave these pointers
        // nowhere else. The test deletes them itself: all 4 for zeroFill, the first 2 for
        // removeRange(0, 1, true).
        Probe* const kept[4] = {(*array)[0], (*array)[1], (*array)[2], (*array)[3]};
        c.operation(*array);
        EXPECT_EQ(idsOf(*array), c.remaining) << c.name;
        EXPECT_EQ(log, c.deleted) << c.name;
        if (std::string(c.name) == "zeroFill" || std::string(c.name) == "removeRange")
            for (int i = 0; i < (c.name[0] == 'z' ? 4 : 2); ++i)
                delete kept[i]; // dropped without deletion: the caller took them over
    }
}

TEST_F(OwnedPointersArrayTest, ClearAndDestructionDeleteFrontToBack)
{
    auto array = arrayOf({1, 0, 2});
    const int64_t capacity = array->getCapacity();
    // clear() deletes 1 and 2, skips the empty slot between them and keeps the allocated capacity.
    array->clear();
    EXPECT_EQ(array->count, 0);
    EXPECT_EQ(array->getCapacity(), capacity);
    EXPECT_EQ(log, std::vector<int>({1, 2}));

    log.clear();
    auto content = arrayOf({1, 2});
    // Unlike clear(), this deletes the objects but keeps the slots, so two empty ones remain.
    content->destroyDataContent();
    EXPECT_EQ(idsOf(*content), std::vector<int>({0, 0}));
    EXPECT_EQ(log, std::vector<int>({1, 2}));

    log.clear();
    arrayOf({1, 0, 2}).reset();
    EXPECT_EQ(log, std::vector<int>({1, 2}));

    log.clear();
    {
        // Ten slots without any object: destruction has nothing to log.
        OwnedPointersArray<Probe> ten(10);
    }
    EXPECT_TRUE(log.empty());
}

TEST_F(OwnedPointersArrayTest, RemoveAllRetainAllAndAddAll)
{
    auto array = arrayOf({1, 2, 4});
    // Object 2 is listed twice but must be deleted once. Afterwards twiceB still holds the dead
    // pointer, which does no harm because it neither owns nor reads it.
    PointersArray<Probe> twiceB;
    twiceB.add((*array)[1]);
    twiceB.add((*array)[1]);
    array->removeAll(twiceB);
    EXPECT_EQ(idsOf(*array), std::vector<int>({1, 4}));
    EXPECT_EQ(log, std::vector<int>({2}));

    log.clear();
    auto retained = arrayOf({1, 2, 4});
    PointersArray<Probe> onlyB;
    onlyB.add((*retained)[1]);
    retained->retainAll(onlyB);
    EXPECT_EQ(idsOf(*retained), std::vector<int>({2}));
    EXPECT_EQ(log, std::vector<int>({1, 4}));
    // Retaining nothing removes the last object as well.
    retained->retainAll(PointersArray<Probe>());
    EXPECT_EQ(retained->count, 0);

    log.clear();
    auto target = arrayOf({1});
    EXPECT_TRUE(target->addAll(PointersArray<Probe>()));
    PointersArray<Probe> others;
    others.add(make(4));
    others.add(make(5));
    // target now owns objects 4 and 5. others still lists them, but will not delete them, so
    // target.reset() below logs each id once.
    EXPECT_TRUE(target->addAll(others));
    EXPECT_EQ(idsOf(*target), std::vector<int>({1, 4, 5}));
    EXPECT_EQ(others.count, 2);

    // Appending itself would hold every object twice: refused.
    EXPECT_FALSE(target->addAll(*target));
    EXPECT_EQ(idsOf(*target), std::vector<int>({1, 4, 5}));
    target.reset();
    EXPECT_EQ(log, std::vector<int>({1, 4, 5}));
}

TEST_F(OwnedPointersArrayTest, ResizeDeletesBeyondAndAddsEmptySlots)
{
    auto array = arrayOf({1, 2, 4});
    // Shrinking deletes from the new end onwards, 2 and then 4. Growing again gives empty slots,
    // not the old pointers.
    array->resize(1);
    EXPECT_EQ(log, std::vector<int>({2, 4}));
    array->resize(3);
    EXPECT_EQ(idsOf(*array), std::vector<int>({1, 0, 0}));

    OwnedPointersArray<Probe> fresh;
    fresh.resize(20);
    EXPECT_EQ(fresh.count, 20);
    // The reserve exceeds the request: 31 is 20 + 20 / 2 + 1.
    EXPECT_EQ(fresh.getCapacity(), 31);
}
