/*
 * Checks three containers that refuse duplicates. Set compares its elements with ==, PointersSet
 * compares addresses and owns nothing, and OwnedPointersSet also deletes what it drops. For the
 * owning set, refusing a duplicate matters most, since a pointer held twice would be deleted
 * twice. Probe objects log their deletion, and the tests compare that log with the ids left in the
 * set.
 */
#include "pyravin_core/containers/Set.h"
#include "pyravin_core/containers/OwnedPointersSet.h"
#include "pyravin_core/containers/PointersSet.h"

#include "ContainerTestTypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Pyravin::Array;
using Pyravin::OwnedPointersSet;
using Pyravin::PointersSet;
using Pyravin::Set;
using Pyravin::Testing::Probe;
using Pyravin::Testing::Text;
using Pyravin::Testing::Tracked;

namespace
{
/** A binding equal to another when the parameter ids are equal, whatever its other fields. */
struct Binding
{
    int parameterId;
    int minimum;
    bool operator==(const Binding& other) const { return parameterId == other.parameterId; }
};

std::vector<int> valuesOf(const Array<int>& array)
{
    return std::vector<int>(array.begin(), array.end());
}

Set<int> setOf(std::initializer_list<int> values)
{
    Set<int> set;
    for (int v : values)
        set.add(v);
    return set;
}

Array<int> arrayOf(std::initializer_list<int> values)
{
    Array<int> array;
    for (int v : values)
        array.add(v);
    return array;
}
} // namespace

TEST(Set, InsertionsRefuseEqualElements)
{
    // Comparison is by content and case: "amp" is refused the second time, "Amp" gets in. A null
    // text does not count as equal to another null text, so both are added and the count reaches
    // 4.
    Set<Text> names;
    EXPECT_TRUE(names.insertLast("amp"));
    EXPECT_FALSE(names.insertLast(Text("amp")));
    EXPECT_TRUE(names.insertLast("Amp"));
    EXPECT_EQ(names.count, 2);
    EXPECT_TRUE(names.add(Text::null()));
    EXPECT_TRUE(names.add(Text::null()));
    EXPECT_EQ(names.count, 4);

    Set<Binding> bindings;
    EXPECT_TRUE(bindings.add({7, 0}));
    EXPECT_FALSE(bindings.add({7, 5}));
    // The first binding stays as it was. The refused {7, 5} does not overwrite its minimum.
    EXPECT_EQ(bindings[0].minimum, 0);
    EXPECT_TRUE(bindings.add({8, 0}));

    Set<Tracked> nulls;
    EXPECT_TRUE(nulls.add(Tracked(0)));
    EXPECT_TRUE(nulls.add(Tracked(0)));

    Set<int> set = setOf({2, 3});
    EXPECT_TRUE(set.insert(0, 1));
    // Refused because 2 is already present, although at index 1 it would stand right where it is
    // now.
    EXPECT_FALSE(set.insert(1, 2));
    EXPECT_FALSE(set.insertFirst(3));
    EXPECT_EQ(valuesOf(set), std::vector<int>({1, 2, 3}));
    EXPECT_FALSE(set.addIfMissing(1));
    EXPECT_TRUE(set.addIfMissing(4));
    // 9 is not in the set, yet set() and insertAll() refuse it, the latter even on an empty set.
    // New elements come in through the insert and add calls that check for duplicates.
    EXPECT_FALSE(set.set(0, 9));
    EXPECT_FALSE(set.insertAll(0, arrayOf({9})));
    Set<int> empty;
    EXPECT_FALSE(empty.insertAll(0, arrayOf({9})));
    EXPECT_EQ(empty.count, 0);
    EXPECT_EQ(valuesOf(set), std::vector<int>({1, 2, 3, 4}));
}

TEST(Set, AddAllTriesEveryElement)
{
    struct Case
    {
        std::vector<int> start;
        std::vector<int> other;
        bool result;
        std::vector<int> expected;
    };
    // The result is true only when no element was refused, but a refusal does not stop the loop.
    // Adding {1, 2} to {2} puts 1 in, refuses 2 and returns false with {2, 1}. Adding nothing
    // counts as success.
    const Case cases[] = {
        {{}, {1, 1}, false, {1}},
        {{}, {}, true, {}},
        {{2}, {1, 2}, false, {2, 1}},
        {{2}, {1, 3}, true, {2, 1, 3}},
    };
    for (const Case& c : cases)
    {
        Set<int> set;
        for (int v : c.start)
            set.add(v);
        Array<int> other;
        for (int v : c.other)
            other.add(v);
        EXPECT_EQ(set.addAll(other), c.result);
        EXPECT_EQ(valuesOf(set), c.expected);
    }
    Set<int> self = setOf({1, 2});
    // Each element is already present, so a set added to itself stays unchanged and reports false.
    // An empty one has nothing to refuse and reports true.
    EXPECT_FALSE(self.addAll(self));
    EXPECT_EQ(valuesOf(self), std::vector<int>({1, 2}));
    Set<int> emptySelf;
    EXPECT_TRUE(emptySelf.addAll(emptySelf));
}

TEST(Set, CopyAssignmentKeepsTheLargerCapacity)
{
    Set<int> five = setOf({1, 2, 3, 4, 5});
    // Asking for 30 reserves 46, which is 30 + 30 / 2 + 1. Assigning a two-element set must keep
    // that allocation.
    five.ensureCapacity(30);
    five = setOf({8, 9});
    EXPECT_EQ(valuesOf(five), std::vector<int>({8, 9}));
    EXPECT_EQ(five.getCapacity(), 46);
    Set<int>& alias = five;
    // Self-assignment must not empty the set before reading from it.
    five = alias;
    EXPECT_EQ(valuesOf(five), std::vector<int>({8, 9}));
    const Set<int> copy(five);
    // The copy takes over the capacity of its source, not just room for its two elements.
    EXPECT_EQ(copy.getCapacity(), 46);
}

TEST(PointersSet, ComparesByIdentityAndOwnsNothing)
{
    std::vector<int> log;
    // Both objects have id 1, so only their addresses tell them apart. They live on the stack, and
    // the set must not delete them.
    Probe a(1, log), b(1, log);
    {
        PointersSet<Probe> set;
        EXPECT_TRUE(set.add(&a));
        EXPECT_TRUE(set.add(&b));
        EXPECT_FALSE(set.add(&a));
    }
    EXPECT_TRUE(log.empty());
}

namespace
{
class OwnedPointersSetTest : public ::testing::Test
{
protected:
    Probe* make(int id) { return new Probe(id, log); }

    // Inside the fixture's tests this hides the free setOf() for ints above. Each id gets a new
    // object, so add() never meets a duplicate here.
    std::unique_ptr<OwnedPointersSet<Probe>> setOf(std::initializer_list<int> ids)
    {
        auto set = std::make_unique<OwnedPointersSet<Probe>>();
        for (int id : ids)
            set->add(make(id));
        return set;
    }

    static std::vector<int> idsOf(const OwnedPointersSet<Probe>& set)
    {
        std::vector<int> ids;
        for (int i = 0; i < set.count; ++i)
            ids.push_back(set[i] == nullptr ? 0 : set[i]->id);
        return ids;
    }

    // Outlives the sets local to a test body, whose objects still write to it when they are
    // deleted.
    std::vector<int> log;
};
} // namespace

TEST_F(OwnedPointersSetTest, SetReplacesAndDeletesButNeverHoldsAPointerTwice)
{
    auto set = setOf({1, 2});
    Probe* const a = (*set)[0];
    Probe* const b = (*set)[1];
    // Storing the object a slot already holds changes nothing and must not delete it.
    EXPECT_FALSE(set->set(0, a));
    EXPECT_FALSE(set->set(0, b)); // held in slot 1: storing it again would delete it twice
    EXPECT_EQ(idsOf(*set), std::vector<int>({1, 2}));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(set->set(0, make(4)));
    EXPECT_EQ(idsOf(*set), std::vector<int>({4, 2}));
    EXPECT_EQ(log, std::vector<int>({1}));
    // The refused pointer is still owned through slot 1, so the caller must not delete it.
    EXPECT_FALSE(set->add(b));

    const int64_t capacity = set->getCapacity();
    set->clear();
    // The log still begins with the 1 deleted by set(). clear() adds 4 and 2, front to back.
    EXPECT_EQ(log, std::vector<int>({1, 4, 2}));
    EXPECT_EQ(set->getCapacity(), capacity);
    EXPECT_EQ(set->count, 0);
}

TEST_F(OwnedPointersSetTest, EveryRemovalDeletesWhatItDrops)
{
    struct Case
    {
        const char* name;
        void (*operation)(OwnedPointersSet<Probe>&);
        std::vector<int> remaining;
        std::vector<int> deleted;
    };
    // Each operation starts from {1, 2, 4}. removeRange with true includes the end index, so 0 to
    // 1 deletes two objects, while 1 to 1 with false removes nothing. zeroFill deletes the objects
    // here, whereas OwnedPointersArray only lets go of them, and it leaves three empty slots.
    const Case cases[] = {
        {"remove(1)", [](OwnedPointersSet<Probe>& s) { EXPECT_EQ(s.remove(1), nullptr); }, {1, 4}, {2}},
        {"removeFirst", [](OwnedPointersSet<Probe>& s) { s.removeFirst(); }, {2, 4}, {1}},
        {"removeLastOccurence", [](OwnedPointersSet<Probe>& s) { s.removeLastOccurence(s[2]); }, {1, 2}, {4}},
        {"removeFrom(0)", [](OwnedPointersSet<Probe>& s) { s.removeFrom(0); }, {}, {1, 2, 4}},
        {"removeFrom(3)", [](OwnedPointersSet<Probe>& s) { s.removeFrom(3); }, {1, 2, 4}, {}},
        {"removeRange(0, 1, true)",
         [](OwnedPointersSet<Probe>& s) { s.removeRange(0, 1, true); },
         {4},
         {1, 2}},
        {"removeRange(1, 1, false)",
         [](OwnedPointersSet<Probe>& s) { s.removeRange(1, 1, false); },
         {1, 2, 4},
         {}},
        {"zeroFill", [](OwnedPointersSet<Probe>& s) { s.zeroFill(); }, {0, 0, 0}, {1, 2, 4}},
        {"move(0, 2)", [](OwnedPointersSet<Probe>& s) { s.move(0, 2); }, {2, 4, 1}, {}},
    };
    for (const Case& c : cases)
    {
        log.clear();
        auto set = setOf({1, 2, 4});
        c.operation(*set);
        EXPECT_EQ(idsOf(*set), c.remaining) << c.name;
        EXPECT_EQ(log, c.deleted) << c.name;
        // Destroying the set deletes whatever the operation left. Dropped and remaining objects
        // together must give 3 log entries: fewer would mean a leak, more a double deletion.
        set.reset();
        EXPECT_EQ(log.size(), 3u) << c.name << ": every object deleted exactly once";
    }
}

TEST_F(OwnedPointersSetTest, RemoveAllRetainAllAndDestruction)
{
    auto set = setOf({1, 2, 4});
    PointersSet<Probe> onlyB;
    // onlyB merely lists the object. After removeAll() it holds a dead pointer, which it never
    // reads.
    onlyB.add((*set)[1]);
    set->retainAll(onlyB);
    EXPECT_EQ(idsOf(*set), std::vector<int>({2}));
    EXPECT_EQ(log, std::vector<int>({1, 4}));
    set->removeAll(onlyB);
    EXPECT_EQ(set->count, 0);
    EXPECT_EQ(log, std::vector<int>({1, 4, 2}));

    log.clear();
    setOf({1, 2}).reset();
    EXPECT_EQ(log, std::vector<int>({1, 2}));
}
