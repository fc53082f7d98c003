/*
 * Checks how PointersArray moves, resizes and clears its slots. The move cases write slots as
 * letters, so start and result can be compared as strings. The resize test looks for stale
 * pointers in slots that come back into range.
 */
#include "pyravin_core/containers/PointersArray.h"

#include <gtest/gtest.h>

#include <string>

using Pyravin::PointersArray;

namespace
{
/** Slots written as letters, '-' for an empty slot; objects A..F live in `objects`. */
struct Slots
{
    char objects[6] = {'A', 'B', 'C', 'D', 'E', 'F'};

    // A letter's distance from 'A' picks the object, so patterns may use A to F and '-'. The array
    // points into this Slots, which has to outlive it.
    PointersArray<char> make(const std::string& pattern)
    {
        PointersArray<char> array;
        for (char c : pattern)
            array.add(c == '-' ? nullptr : &objects[c - 'A']);
        return array;
    }

    static std::string patternOf(const PointersArray<char>& array)
    {
        std::string pattern;
        for (int i = 0; i < array.count; ++i)
            pattern += array[i] == nullptr ? '-' : *array[i];
        return pattern;
    }
};
} // namespace

TEST(PointersArray, MoveLetsTheEmptySlotNearestTheDestinationAbsorbTheShift)
{
    struct Case
    {
        std::string start;
        int from, to;
        bool useEmptySlots;
        std::string expected;
    };
    // In "AB-DE" with move(0, 3) the gap at 2 takes the shift: D steps into it, A lands on 3 and
    // slot 0 becomes empty, giving "-BDAE". "A-B-D" with move(0, 4) uses the gap at 3, so B stays.
    // Without useEmptySlots, everything between the two indexes shifts, gaps included: "B-DAE".
    const Case cases[] = {
        {"AB-DE", 0, 3, true, "-BDAE"},  {"AB-DE", 4, 1, true, "AEBD-"},  {"A-B-D", 0, 4, true, "--BDA"},
        {"A-B-D", 4, 0, true, "DAB--"},  {"AB-", 0, 2, true, "-BA"},      {"ABDEF", 1, 3, true, "ADEBF"},
        {"ABDEF", 1, 3, false, "ADEBF"}, {"ABDEF", 3, 1, false, "AEBDF"}, {"-AB", 0, 2, true, "AB-"},
        {"A-B", 1, 1, true, "A-B"},      {"AB-DE", 0, 3, false, "B-DAE"},
    };
    Slots slots;
    for (const Case& c : cases)
    {
        PointersArray<char> array = slots.make(c.start);
        array.move(c.from, c.to, c.useEmptySlots);
        EXPECT_EQ(Slots::patternOf(array), c.expected)
            << c.start << " move(" << c.from << ", " << c.to << ")";
    }
}

TEST(PointersArray, SizedConstructionAndResizeGiveEmptySlots)
{
    const PointersArray<int> ten(10);
    EXPECT_EQ(ten.count, 10);
    EXPECT_EQ(ten.getCapacity(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ten[i], nullptr);

    PointersArray<int> array;
    array.resize(20);
    EXPECT_EQ(array.count, 20);
    EXPECT_EQ(array.getCapacity(), 31);
    int values[20] = {};
    // Slots 10 to 19 get real pointers, which the shrink to 10 then drops. Growing back to 20 must
    // show empty slots there.
    for (int i = 10; i < 20; ++i)
        array.set(i, &values[i]);
    array.resize(10);
    EXPECT_EQ(array.count, 10);
    EXPECT_EQ(array.getCapacity(), 31);

    // Pointers dropped by a shrink or a removal never come back into range.
    array.resize(20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(array[i], nullptr) << i;
    array.set(19, &values[19]);
    // The removal shifts the last pointer from slot 19 to 18. Slot 19 must not keep its old copy
    // when the resize brings it back.
    array.remove(0);
    array.resize(20);
    EXPECT_EQ(array[18], &values[19]);
    EXPECT_EQ(array[19], nullptr);

    array.resize(0);
    EXPECT_EQ(array.count, 0);
    EXPECT_EQ(array.getCapacity(), 31);
}
