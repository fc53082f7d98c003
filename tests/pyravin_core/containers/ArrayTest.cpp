/*
 * Pins down what Array does to its elements, its storage and its virtual methods, mostly with
 * tables of small cases whose results are compared as plain vectors. Int arrays show order and
 * values, Tracked elements count copies, assignments and destructions, and Text elements show that
 * values survive when storage moves. Two derived arrays record which calls reach insert, remove,
 * removeAllOccurences and swapElement. Tracked's counters are shared by all its objects, so a test
 * that reads them resets them first and, where the array's own destruction matters, closes a scope
 * before checking.
 */
#include "pyravin_core/containers/Array.h"
#include "pyravin_core/containers/Set.h"

#include "ContainerTestTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

using Pyravin::AbstractComparator;
using Pyravin::Array;
using Pyravin::Testing::idsOf;
using Pyravin::Testing::slotIsZero;
using Pyravin::Testing::Text;
using Pyravin::Testing::Tracked;

namespace
{
// Copies the elements from begin() to end(), so the spare slots behind them are not covered; tests
// that care about those read getData() directly.
std::vector<int> valuesOf(const Array<int>& array)
{
    return std::vector<int>(array.begin(), array.end());
}

// Adds one by one to a default array, which starts with room for 16. That is why tests expect a
// capacity of 16 from arrays built here.
Array<int> arrayOf(std::initializer_list<int> values)
{
    Array<int> array;
    for (int v : values)
        array.add(v);
    return array;
}

// Each id makes a temporary that is copied into the array and then destroyed. Tests either reset
// the counters after this call or add one directly made object per id to their sum.
Array<Tracked> trackedOf(std::initializer_list<int> ids)
{
    Array<Tracked> array;
    for (int id : ids)
        array.add(Tracked(id));
    return array;
}

struct IntComparator : AbstractComparator<int>
{
    int compare(const int& a, const int& b) const override
    {
        // The counter is mutable because compare is const; equals leaves it alone, so it tells
        // only how often sort asked for an order.
        ++comparisons;
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    bool equals(const int& a, const int& b) const override { return a == b; }
    mutable int comparisons = 0;
};

/** Compares by the key only, so that elements with equal keys are told apart by their payload. */
struct KeyComparator : AbstractComparator<std::pair<int, int>>
{
    int compare(const std::pair<int, int>& a, const std::pair<int, int>& b) const override
    {
        // Only the sign matters, and the difference is right for small keys such as 5 and 5, which
        // give 0. Keys far apart with opposite signs would overflow int.
        return a.first - b.first;
    }
    // Takes in the payload too: {5, 1} and {5, 2} compare as 0 but are not equal.
    bool equals(const std::pair<int, int>& a, const std::pair<int, int>& b) const override { return a == b; }
};

/** Counts the calls that reach the single-element primitives. */
struct CountingArray : Array<int>
{
    // Counts and then calls the base by its qualified name, which bypasses virtual dispatch; an
    // unqualified call would come back here without end.
    bool insert(int index, const int& value) override
    {
        ++inserts;
        return Array<int>::insert(index, value);
    }
    int remove(int index) override
    {
        ++removes;
        return Array<int>::remove(index);
    }
    bool removeAllOccurences(const int& value) override
    {
        ++removeAllOccurencesCalls;
        return Array<int>::removeAllOccurences(value);
    }
    int inserts = 0, removes = 0, removeAllOccurencesCalls = 0;
};

/** Records the exchanges that sort makes through the virtual swapElement. */
struct SwapRecordingArray : Array<int>
{
    void swapElement(int first, int second) override
    {
        // Noted before the exchange is made and without a filter, so an exchange of an element
        // with itself appears in the list as well.
        swaps.emplace_back(first, second);
        Array<int>::swapElement(first, second);
    }
    std::vector<std::pair<int, int>> swaps;
};
} // namespace

//======================================================================================================================
// Lifetime, growth and single-element insertion

TEST(Array, CapacityGrowsToNeedTimesThreeHalvesPlusOne)
{
    struct Case
    {
        bool clearedFirst;
        int elementNumber;
        int64_t capacityAfter;
    };
    // Apart from the first row, each element is the first that no longer fits: 17 does not fit 16,
    // so the capacity becomes 17 * 3 / 2 + 1 = 26 in integer arithmetic, and 27 then leads to 41.
    // After clear the steps start from 0 and run 2, 5, 10, 17, 28.
    const Case cases[] = {
        {false, 16, 16}, {false, 17, 26}, {false, 27, 41}, {false, 42, 64}, {false, 65, 98},
        {true, 1, 2},    {true, 3, 5},    {true, 6, 10},   {true, 11, 17},  {true, 18, 28},
    };
    for (const Case& c : cases)
    {
        Array<int> array;
        EXPECT_EQ(array.getCapacity(), 16);
        if (c.clearedFirst)
        {
            // clear gives up the storage as well as the elements, so the next add starts growing
            // from nothing.
            array.clear();
            EXPECT_EQ(array.getCapacity(), 0);
            EXPECT_EQ(array.getData(), nullptr);
        }
        // Stops one short, so the add that is measured below is the one that brings the array to
        // elementNumber.
        for (int i = 1; i < c.elementNumber; ++i)
            array.add(i);
        const int64_t before = array.getCapacity();
        EXPECT_TRUE(array.add(c.elementNumber));
        EXPECT_EQ(array.getCapacity(), c.capacityAfter) << "element " << c.elementNumber;
        // Either the capacity stayed, or the element really had no room; growing early would fail
        // here.
        EXPECT_TRUE(before == c.capacityAfter || before < c.elementNumber);
        EXPECT_EQ(array.count, c.elementNumber);
        // Slots past count must read as zero after growth too, not as whatever the new memory
        // held.
        for (int i = array.count; i < array.getCapacity(); ++i)
            EXPECT_EQ(array.getData()[i], 0);
    }
}

TEST(Array, ConstructionFromValuesAndCopiesKeepCapacity)
{
    const Text labels[21] = {"1/1",  "1/2",  "1/4",   "1/8",   "1/16",  "1/32",  "1/64",
                             "1/2T", "1/4T", "1/8T",  "1/16T", "1/32T", "1/64T", "1/2D",
                             "1/4D", "1/8D", "1/16D", "1/32D", "1/64D", "2/1",   "4/1"};
    Array<Text> fromValues(labels);
    EXPECT_EQ(fromValues.count, 21);
    EXPECT_EQ(fromValues.getCapacity(), 21);
    EXPECT_EQ(fromValues[0].str(), "1/1");
    EXPECT_EQ(fromValues[20].str(), "4/1");
    // The array took exactly 21 slots from the labels, so the 22nd element forces growth to 22 * 3
    // / 2 + 1 = 34.
    fromValues.add("8/1");
    EXPECT_EQ(fromValues.getCapacity(), 34);

    Array<int> grown;
    for (int i = 0; i < 17; ++i)
        grown.add(i);
    // 17 elements brought the capacity to 26, and cutting back to 3 does not shrink it. The copy
    // constructor then takes over the 26, not just room for 3.
    grown.removeFrom(3);
    const Array<int> copy(grown);
    EXPECT_EQ(copy.count, 3);
    EXPECT_EQ(copy.getCapacity(), 26);

    Array<int> small;
    small.clear();
    small.add(9);
    EXPECT_EQ(small.getCapacity(), 2);
    // Assignment grows by need instead of taking the source's 26: three elements do not fit 2, so
    // the capacity becomes 3 * 3 / 2 + 1 = 5.
    small = copy;
    EXPECT_EQ(small.getCapacity(), 5);
    EXPECT_EQ(valuesOf(small), std::vector<int>({0, 1, 2}));

    Array<int>& alias = small;
    // Source and target are the same object here, so emptying the target before copying would lose
    // the elements.
    small = alias;
    EXPECT_EQ(valuesOf(small), std::vector<int>({0, 1, 2}));
    EXPECT_EQ(small.getCapacity(), 5);

    // A capacity of 0 means no storage at all, and copying such an array must cope with the null
    // pointer.
    Array<int> empty(0);
    EXPECT_EQ(empty.getData(), nullptr);
    const Array<int> emptyCopy(empty);
    EXPECT_EQ(emptyCopy.getData(), nullptr);
}

TEST(Array, InsertShiftsTheTailAndCopiesTheValue)
{
    struct Case
    {
        int index;
        std::vector<int> expected;
    };
    // Index 3 equals the count and is valid; it appends.
    const Case cases[] = {{0, {9, 1, 2, 3}}, {1, {1, 9, 2, 3}}, {3, {1, 2, 3, 9}}};
    for (const Case& c : cases)
    {
        Array<int> array = arrayOf({1, 2, 3});
        EXPECT_TRUE(array.insert(c.index, 9));
        EXPECT_EQ(valuesOf(array), c.expected);
    }
    Array<int> first = arrayOf({1, 2, 3});
    first.insertFirst(9);
    EXPECT_EQ(valuesOf(first), std::vector<int>({9, 1, 2, 3}));
    Array<int> last = arrayOf({1, 2, 3});
    last.insertLast(9);
    EXPECT_EQ(valuesOf(last), std::vector<int>({1, 2, 3, 9}));
    EXPECT_TRUE(last.add(9));
    EXPECT_EQ(last.count, 5);

    Array<int> empty;
    const int* const storage = empty.getData();
    empty.insert(0, 4);
    // The default array already has room, so inserting into it must not allocate again.
    EXPECT_EQ(empty.getData(), storage);
    EXPECT_EQ(empty[0], 4);

    // An element of the same array is copied before the storage moves under it.
    Array<Text> texts(1);
    texts.add("first");
    // The argument refers to an element inside the array. Every insert at 0 shifts that element,
    // and from a capacity of 1 the storage is also replaced at 2, 5, 9, 15, 24 and 38 elements, so
    // a reference read too late would yield something else.
    for (int i = 0; i < 40; ++i)
        texts.insert(0, texts[texts.count - 1]);
    EXPECT_EQ(texts.count, 41);
    EXPECT_EQ(texts[0].str(), "first");
}

TEST(Array, SetZeroFillAndClearAndEnsureCapacity)
{
    Array<int> ints = arrayOf({5, 6, 7});
    EXPECT_TRUE(ints.set(1, 8));
    EXPECT_EQ(valuesOf(ints), std::vector<int>({5, 8, 7}));
    ints.zeroFill();
    EXPECT_EQ(valuesOf(ints), std::vector<int>({0, 0, 0}));
    EXPECT_EQ(ints.getCapacity(), 16);

    Array<Tracked> tracked = trackedOf({1, 2, 3});
    Tracked::resetCounts();
    // The three elements are destroyed and their bytes zeroed, but the count stays at 3, so the
    // zeroed slots still belong to the array.
    tracked.zeroFill();
    EXPECT_EQ(Tracked::counts.destructions, 3);
    EXPECT_EQ(tracked.count, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(slotIsZero(tracked.getData() + i));

    struct Case
    {
        int need;
        int64_t capacity;
    };
    // 40 does not fit 16 and gives 40 * 3 / 2 + 1 = 61, while 10 fits and keeps the storage. The
    // five old elements are destroyed in both cases.
    for (const Case c : {Case{40, 61}, Case{10, 16}})
    {
        Array<Tracked> tracked = trackedOf({1, 2, 3, 4, 5});
        Tracked::resetCounts();
        tracked.clearAndEnsureCapacity(c.need);
        EXPECT_EQ(Tracked::counts.destructions, 5);
        EXPECT_EQ(tracked.count, 0);
        EXPECT_EQ(tracked.getCapacity(), c.capacity);
    }
}

TEST(Array, EveryElementIsDestroyedExactlyOnce)
{
    // The inner block ends the life of both arrays before the sum is taken; otherwise the elements
    // still held would be missing from the destructions.
    Tracked::resetCounts();
    {
        Array<Tracked> array;
        for (int i = 1; i <= 40; ++i)
            array.add(Tracked(i));
        array.remove(3);
        array.removeRange(0, 5, false);
        array.insert(2, Tracked(99));
        Array<Tracked> other(array);
        other.addAll(array);
        array.clear();
        array.add(Tracked(7));
    }
    // Every object is either a copy or was made directly: 40 in the loop plus the temporaries 99
    // and 7. A lost element would make the left side smaller, and one destroyed twice would make
    // it larger.
    EXPECT_EQ(Tracked::counts.destructions, Tracked::counts.copies + 40 + 2);
}

TEST(Array, ConvenienceOperationsReachThePrimitivesThroughTheVirtualTable)
{
    CountingArray array;
    array.add(1);
    array.insertFirst(2);
    array.insertLast(3);
    array.addIfMissing(4);
    // 4 is there already, so this call inserts nothing, and the five calls so far make only four
    // inserts.
    array.addIfMissing(4);
    EXPECT_EQ(array.inserts, 4);
    // The bulk operations place their elements without calling insert, so an override of insert
    // does not see them. The array is now 7, 2, 1, 3, 4, 5, 6.
    array.addAll(arrayOf({5, 6}));
    array.insertAll(0, arrayOf({7}));
    EXPECT_EQ(array.inserts, 4);

    // These four calls each go through remove once and leave 3, 4, 5.
    array.removeFirst();
    array.removeLast();
    array.removeFirstOccurence(2);
    array.removeLastOccurence(1);
    EXPECT_EQ(array.removes, 4);
    // Removing ranges bypasses remove as bulk inserting bypasses insert: the first call drops the
    // 3, the second the 5.
    array.removeRange(0, 1, false);
    array.removeFrom(1);
    EXPECT_EQ(array.removes, 4);
    EXPECT_EQ(valuesOf(array), std::vector<int>({4}));

    // One call for each element of the argument, repeats and values that are not found included.
    // Only the 4 is found, which adds a single remove.
    array.removeAll(arrayOf({9, 9, 4}));
    EXPECT_EQ(array.removeAllOccurencesCalls, 3);
    EXPECT_EQ(array.removes, 5);
    for (int v : {1, 2, 1})
        array.add(v);
    // The values to drop also go through removeAllOccurences: one call for 1 takes out both of its
    // occurrences, and 2 needs none.
    array.retainAll(arrayOf({2}));
    EXPECT_EQ(array.removeAllOccurencesCalls, 4);
    EXPECT_EQ(valuesOf(array), std::vector<int>({2}));
}

//======================================================================================================================
// Inserting and appending arrays

TEST(Array, InsertAllAndAddAll)
{
    struct Case
    {
        std::vector<int> target;
        int index; // -1: addAll
        std::vector<int> other;
        bool result;
        std::vector<int> expected;
    };
    // The results differ for an empty source: insertAll reports true although nothing changes,
    // addAll reports false.
    const Case cases[] = {
        {{1, 2, 3}, 0, {8, 9}, true, {8, 9, 1, 2, 3}}, {{1, 2}, 1, {7, 8, 9}, true, {1, 7, 8, 9, 2}},
        {{1, 2}, 2, {7, 8}, true, {1, 2, 7, 8}},       {{1, 2}, 1, {}, true, {1, 2}},
        {{1, 2}, -1, {7, 8}, true, {1, 2, 7, 8}},      {{1, 2}, -1, {}, false, {1, 2}},
    };
    for (const Case& c : cases)
    {
        Array<int> target;
        for (int v : c.target)
            target.add(v);
        Array<int> other;
        for (int v : c.other)
            other.add(v);
        const bool result = c.index < 0 ? target.addAll(other) : target.insertAll(c.index, other);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(valuesOf(target), c.expected);
        EXPECT_EQ(valuesOf(other), c.other);
    }
}

TEST(Array, AppendingGrowsOnceAndAcceptsItself)
{
    Array<int> full(4);
    for (int i = 0; i < 4; ++i)
        full.add(i);
    // Room is made once for all seven: 7 * 3 / 2 + 1 = 11. Growing element by element would have
    // stopped at 5 * 3 / 2 + 1 = 8, which holds seven.
    full.addAll(arrayOf({4, 5, 6}));
    EXPECT_EQ(full.getCapacity(), 11);

    Array<int> roomy = arrayOf({1, 2, 3, 4, 5});
    Array<int> ten;
    for (int i = 0; i < 10; ++i)
        ten.add(i);
    // 5 + 10 = 15 elements still fit the 16 slots, so nothing grows.
    roomy.addAll(ten);
    EXPECT_EQ(roomy.getCapacity(), 16);

    Array<Text> self(2);
    self.add("a");
    self.add("b");
    // With a capacity of 2 the array has to grow while it is its own source, so the elements must
    // be read from where they are after the move, and only the two that were there at the start.
    EXPECT_TRUE(self.addAll(self));
    EXPECT_EQ(self.count, 4);
    EXPECT_EQ(self[3].str(), "b");
    EXPECT_TRUE(self.insertAll(self.count, self));
    EXPECT_EQ(self.count, 8);
    // Opening the gap at 1 splits the source in two: its first element stays at 0 and the rest
    // moves behind the gap. The inserted run must still be the old sequence a, b, a, ..., which
    // the checks at 1 to 3 confirm.
    EXPECT_TRUE(self.insertAll(1, self));
    EXPECT_EQ(self.count, 16);
    EXPECT_EQ(self[1].str(), "a");
    EXPECT_EQ(self[2].str(), "b");
    EXPECT_EQ(self[3].str(), "a");
}

//======================================================================================================================
// Removal by position

TEST(Array, RemoveReturnsTheElementAndLeavesTheMovedBytesBehind)
{
    Array<int> array = arrayOf({1, 2, 3, 4});
    EXPECT_EQ(array.remove(1), 2);
    EXPECT_EQ(valuesOf(array), std::vector<int>({1, 3, 4}));
    // The tail moved down by one and the old last slot keeps its bytes, so 4 is now both in the
    // array and behind its end.
    EXPECT_EQ(array.getData()[3], 4);
    EXPECT_EQ(array.remove(2), 4);
    // Removing the last element has no tail to move, and its slot is zeroed instead.
    EXPECT_EQ(array.getData()[2], 0);
    EXPECT_EQ(array.getCapacity(), 16);

    Array<int> ends = arrayOf({1, 2, 3});
    EXPECT_EQ(ends.removeFirst(), 1);
    EXPECT_EQ(ends.removeLast(), 3);
    EXPECT_EQ(valuesOf(ends), std::vector<int>({2}));

    Tracked::resetCounts();
    {
        Array<Tracked> tracked = trackedOf({1, 2, 3, 4});
        // Leaves the bytes of element 4 behind the end, as above. The add that follows must write
        // over them without destroying them, since the live element 4 now sits one slot lower.
        tracked.remove(1);
        tracked.add(Tracked(5));
        EXPECT_EQ(idsOf(tracked), std::vector<int>({1, 3, 4, 5}));
    }
    EXPECT_EQ(Tracked::counts.destructions, Tracked::counts.copies + 5); // 5 temporaries made directly
}

TEST(Array, RemoveRangeAndRemoveFrom)
{
    struct Case
    {
        int from, to;
        bool inclusive;
        std::vector<int> expected;
    };
    // Without inclusive, to is one past the last element removed: 1 to 3 removes two elements, and
    // with inclusive three. So 2 to 2 removes nothing or one element, and 0 to 5 may reach the
    // count.
    const Case ranges[] = {
        {1, 3, false, {1, 4, 5}},   {1, 3, true, {1, 5}}, {2, 2, false, {1, 2, 3, 4, 5}},
        {2, 2, true, {1, 2, 4, 5}}, {0, 5, false, {}},    {0, 4, true, {}},
    };
    for (const Case& c : ranges)
    {
        Array<int> array = arrayOf({1, 2, 3, 4, 5});
        array.removeRange(c.from, c.to, c.inclusive);
        EXPECT_EQ(valuesOf(array), c.expected);
        EXPECT_EQ(array.getCapacity(), 16);
    }
    for (const auto& [index, expected] :
         {std::pair{2, std::vector<int>{1, 2}}, {0, {}}, {5, {1, 2, 3, 4, 5}}})
    {
        Array<int> array = arrayOf({1, 2, 3, 4, 5});
        array.removeFrom(index);
        EXPECT_EQ(valuesOf(array), expected);
        // Unlike remove, which may leave moved bytes behind, cutting off the end zeroes each slot
        // it gives up. Index 5 equals the count and cuts nothing.
        for (int i = array.count; i < 5; ++i)
            EXPECT_EQ(array.getData()[i], 0);
    }
    Array<int> grown;
    for (int i = 0; i < 17; ++i)
        grown.add(i);
    // Emptying the array this way keeps its storage of 26, where clear would bring it to 0.
    grown.removeFrom(0);
    EXPECT_EQ(grown.getCapacity(), 26);
}

//======================================================================================================================
// Search-based operations (x = 1, y = 2, z = 3)

TEST(Array, RemovalsByValue)
{
    enum Operation
    {
        first,
        last,
        all
    };
    struct Case
    {
        std::vector<int> start;
        Operation operation;
        int value;
        bool result;
        std::vector<int> expected;
    };
    // In 1, 2, 1 the remaining order shows which end was searched from: 2, 1 after the first
    // occurrence went, 1, 2 after the last. The result is false when nothing matched, as on an
    // empty array.
    const Case cases[] = {
        {{}, first, 1, false, {}},
        {{}, last, 1, false, {}},
        {{}, all, 1, false, {}},
        {{1}, first, 1, true, {}},
        {{1}, last, 1, true, {}},
        {{1, 2, 1}, first, 1, true, {2, 1}},
        {{1, 2, 1}, last, 1, true, {1, 2}},
        {{1, 2, 1}, all, 1, true, {2}},
        {{1, 2, 1}, all, 3, false, {1, 2, 1}},
    };
    for (const Case& c : cases)
    {
        Array<int> array;
        for (int v : c.start)
            array.add(v);
        const bool result = c.operation == first  ? array.removeFirstOccurence(c.value)
                            : c.operation == last ? array.removeLastOccurence(c.value)
                                                  : array.removeAllOccurences(c.value);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(valuesOf(array), c.expected);
    }
    EXPECT_EQ(arrayOf({1, 2, 1}).countOccurrences(1), 2);
    EXPECT_EQ(arrayOf({}).countOccurrences(1), 0);
}

TEST(Array, RemoveAllAndRetainAll)
{
    struct Case
    {
        bool retain;
        std::vector<int> other;
        std::vector<int> expected;
    };
    // The start is 1, 2, 1, 3. What is retained keeps the array's own order and repeats, so {3, 2}
    // leaves 2, 3 and {1} leaves 1, 1; retaining an empty array's elements leaves nothing.
    const Case cases[] = {
        {false, {3, 1, 1}, {2}}, {false, {}, {1, 2, 1, 3}}, {true, {1}, {1, 1}}, {true, {3, 2}, {2, 3}},
        {true, {}, {}},
    };
    for (const Case& c : cases)
    {
        Array<int> array = arrayOf({1, 2, 1, 3});
        Array<int> other;
        for (int v : c.other)
            other.add(v);
        if (c.retain)
            array.retainAll(other);
        else
            array.removeAll(other);
        EXPECT_EQ(valuesOf(array), c.expected);
    }
}

TEST(Array, RetainAllEndsOnElementsThatEqualNothing)
{
    // Id 0 equals nothing, not even a copy of itself (as a null string); such elements are dropped.
    Array<Tracked> tracked = trackedOf({0, 1, 0, 2});
    Array<Tracked> keep = trackedOf({1, 0});
    // Removing such an element by value finds no match, so a loop that waited for it to disappear
    // would never end. The 0 in keep does not save the zeros either, because it equals none of
    // them.
    tracked.retainAll(keep);
    EXPECT_EQ(idsOf(tracked), std::vector<int>({1}));

    Array<double> doubles;
    // NaN is the built-in case of a value unequal to itself, placed here at both ends of the
    // array.
    for (double v : {std::nan(""), 1.0, std::nan("")})
        doubles.add(v);
    Array<double> one;
    one.add(1.0);
    doubles.retainAll(one);
    ASSERT_EQ(doubles.count, 1);
    EXPECT_EQ(doubles[0], 1.0);
}

TEST(Array, AddIfMissingAndNullLikeElements)
{
    Array<int> array = arrayOf({1});
    EXPECT_FALSE(array.addIfMissing(1));
    EXPECT_TRUE(array.addIfMissing(2));
    EXPECT_EQ(valuesOf(array), std::vector<int>({1, 2}));

    Array<Tracked> nulls = trackedOf({0});
    EXPECT_FALSE(nulls.removeFirstOccurence(Tracked(0)));
    EXPECT_EQ(nulls.countOccurrences(Tracked(0)), 0);
    // The element is never found, so it counts as missing each time and is added a second time.
    EXPECT_TRUE(nulls.addIfMissing(Tracked(0)));
    EXPECT_EQ(nulls.count, 2);
}

//======================================================================================================================
// Reordering, sorting and comparison

TEST(Array, MoveShiftsTheElementsInBetween)
{
    struct Case
    {
        int from, to;
        std::vector<int> expected;
    };
    // to is the index the element has afterwards: moving from 1 to 3 puts the 2 at index 3, and 3
    // and 4 slide down by one.
    const Case cases[] = {{1, 3, {1, 3, 4, 2, 5}},
                          {3, 1, {1, 4, 2, 3, 5}},
                          {0, 4, {2, 3, 4, 5, 1}},
                          {4, 0, {5, 1, 2, 3, 4}},
                          {2, 2, {1, 2, 3, 4, 5}}};
    for (const Case& c : cases)
    {
        Array<int> array = arrayOf({1, 2, 3, 4, 5});
        array.move(c.from, c.to);
        EXPECT_EQ(valuesOf(array), c.expected);
    }

    Array<Tracked> tracked = trackedOf({1, 2, 3});
    Tracked::resetCounts();
    // Moving an element to its own place returns without touching it.
    tracked.move(1, 1);
    EXPECT_EQ(Tracked::counts.copies + Tracked::counts.assignments, 0);
    // The moved element is held in one copy, the two others are assigned one place down, and the
    // copy is assigned to the end: three assignments, and the copy is the one destruction.
    tracked.move(0, 2);
    EXPECT_EQ(Tracked::counts.copies, 1);
    EXPECT_EQ(Tracked::counts.assignments, 3);
    EXPECT_EQ(Tracked::counts.destructions, 1);

    Tracked::resetCounts();
    // Unlike move, an exchange of an element with itself is carried out in full, with a temporary
    // and two assignments; sort relies on this being harmless.
    tracked.swapElement(1, 1);
    EXPECT_EQ(Tracked::counts.copies, 1);
    EXPECT_EQ(Tracked::counts.assignments, 2);
    EXPECT_EQ(Tracked::counts.destructions, 1);
    EXPECT_EQ(idsOf(tracked), std::vector<int>({2, 3, 1}));
    tracked.swapElement(0, 2);
    EXPECT_EQ(idsOf(tracked), std::vector<int>({1, 3, 2}));
}

TEST(Array, SortExchangesAsTheHoarePartitionDoes)
{
    IntComparator comparator;
    SwapRecordingArray two;
    two.add(2);
    two.add(1);
    // A range of one element, and below one whose end lies before its start, must return before
    // anything is compared.
    two.sort(comparator, 0, 0, true);
    EXPECT_EQ(comparator.comparisons, 0);
    two.sort(comparator, 1, 0, true);
    EXPECT_EQ(comparator.comparisons, 0);
    two.sort(comparator, 0, 1, true);
    // The counter runs on across the calls, but the two before added nothing, so both comparisons
    // belong to this sort.
    EXPECT_EQ(comparator.comparisons, 2);
    EXPECT_EQ(two.swaps, (std::vector<std::pair<int, int>>{{0, 1}}));
    EXPECT_EQ(valuesOf(two), std::vector<int>({1, 2}));

    SwapRecordingArray three;
    for (int v : {1, 2, 3})
        three.add(v);
    three.sort(comparator, 0, 2, false);
    EXPECT_EQ(valuesOf(three), std::vector<int>({3, 2, 1}));
    // This fits 2, the middle element, as the pivot: the ends are exchanged first, then both scans
    // meet at index 1 and exchange it with itself.
    EXPECT_EQ(three.swaps, (std::vector<std::pair<int, int>>{{0, 2}, {1, 1}}));

    Array<std::pair<int, int>> equalKeys;
    equalKeys.add({5, 1});
    equalKeys.add({5, 2});
    // Both scans stop at elements equal to the pivot, so equal keys change places. The sort is not
    // stable, and this order is fixed on purpose.
    equalKeys.sort(KeyComparator(), 0, 1, true);
    EXPECT_EQ(equalKeys[0].second, 2);
    EXPECT_EQ(equalKeys[1].second, 1);
}

TEST(Array, SortOrdersRandomRangesInBothDirections)
{
    // A fixed seed makes the generator give the same numbers on every run, so a failure can be
    // repeated.
    std::mt19937 random(1234);
    IntComparator comparator;
    for (int n : {2, 3, 7, 16, 100, 1000})
        for (bool ascending : {true, false})
        {
            Array<int> array;
            std::vector<int> reference;
            for (int i = 0; i < n; ++i)
            {
                // Only 50 different values occur, so the arrays of 100 and 1000 must contain
                // repeats.
                const int v = int(random() % 50);
                array.add(v);
                reference.push_back(v);
            }
            // The upper bound is inclusive, hence n - 1.
            array.sort(comparator, 0, n - 1, ascending);
            if (ascending)
                std::sort(reference.begin(), reference.end());
            else
                std::sort(reference.begin(), reference.end(), std::greater<int>());
            EXPECT_EQ(valuesOf(array), reference) << n;
        }
}

TEST(Array, EqualsComparesCountsThenElements)
{
    EXPECT_TRUE(arrayOf({}).equals(arrayOf({})));
    EXPECT_FALSE(arrayOf({1, 2}).equals(arrayOf({1, 2, 3})));
    EXPECT_FALSE(arrayOf({1, 2, 3}).equals(arrayOf({1, 2, 4})));
    EXPECT_TRUE(arrayOf({1, 2, 3}).equals(arrayOf({1, 2, 3})));

    const Array<Tracked> withNull = trackedOf({1, 0});
    // Even an array compared with itself is unequal if one of its elements equals nothing, so
    // equals must not take a shortcut for the same object.
    EXPECT_FALSE(withNull.equals(withNull));

    Pyravin::Set<int> set;
    set.add(1);
    set.add(2);
    // Another kind of collection can be compared too. Elements are matched place by place, so 2, 1
    // differs from the set although both hold the same values.
    EXPECT_TRUE(arrayOf({1, 2}).equals(set));
    EXPECT_FALSE(arrayOf({2, 1}).equals(set));
}
