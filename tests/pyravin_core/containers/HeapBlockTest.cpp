/*
 * Checks the raw storage block and the element routines that work on such storage. The block tests
 * follow data and size through construction, growth, shrinking, release and a failed allocation,
 * using an allocator that can be made to fail. The routine tests use strings, whose copies need
 * real assignment or construction rather than a copy of bytes.
 */
#include "pyravin_core/containers/HeapBlock.h"
#include "pyravin_core/containers/HeapMemory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Pyravin::HeapBlock;

TEST(HeapBlock, ConstructionAllocatesZeroedStorageOrNone)
{
    HeapBlock<int> empty(0);
    EXPECT_EQ(empty.data, nullptr);
    EXPECT_EQ(empty.size, 0);

    HeapBlock<int> four(4);
    ASSERT_NE(four.data, nullptr);
    EXPECT_EQ(four.size, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(four.data[i], 0);
}

TEST(HeapBlock, ReallocateKeepsContentAndZeroesOnlyTheGrowth)
{
    HeapBlock<int> block(16);
    for (int i = 0; i < 16; ++i)
        block.data[i] = i + 1;
    block.reallocate(26);
    EXPECT_EQ(block.size, 26);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(block.data[i], i + 1);
    for (int i = 16; i < 26; ++i)
        EXPECT_EQ(block.data[i], 0);

    block.reallocate(5);
    EXPECT_EQ(block.size, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(block.data[i], i + 1);

    // Asking for the current size must leave the block where it is, so pointers into it stay
    // valid.
    int* const before = block.data;
    block.reallocate(5);
    EXPECT_EQ(block.data, before);

    block.reallocate(0);
    EXPECT_EQ(block.data, nullptr);
    EXPECT_EQ(block.size, 0);
}

namespace
{
/** The standard allocator, except that growth beyond 100 elements finds the heap exhausted. */
struct ExhaustibleAllocator : Pyravin::StandardAllocator
{
    // Hides the inherited function of the same name. Failure is reported as null, which the block
    // has to turn into std::bad_alloc.
    template <typename T>
    static T* reallocate(T* block, int64_t n) noexcept
    {
        return n > 100 ? nullptr : Pyravin::StandardAllocator::reallocate(block, n);
    }
};
} // namespace

TEST(HeapBlock, ExhaustedHeapThrowsAndKeepsTheBlock)
{
    HeapBlock<char, ExhaustibleAllocator> block(8);
    block.data[0] = 'x';
    // 101 is the smallest count refused. The old pointer and size must survive the throw, so the
    // block may not store the null result first.
    EXPECT_THROW(block.reallocate(101), std::bad_alloc);
    EXPECT_EQ(block.size, 8);
    EXPECT_EQ(block.data[0], 'x');
}

TEST(HeapMemory, MoveRoutinesWalkInTheirDirection)
{
    struct Case
    {
        bool forward;
        int destination, source, count;
        std::string expected;
    };
    // Direction matters when the ranges overlap. Moving ABCDE up by one must start at the last
    // element to give AABCD; starting at the first would spread A over all five places. Moving
    // down by one starts at the first and leaves the old E in place, giving BCDEE.
    const Case cases[] = {
        {true, 0, 1, 4, "BCDEE"},  {false, 1, 0, 4, "AABCD"}, {true, 1, 1, 4, "ABCDE"},
        {false, 2, 2, 3, "ABCDE"}, {true, 0, 1, 0, "ABCDE"},  {false, 1, 0, 0, "ABCDE"},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> data = {"A", "B", "C", "D", "E"};
        if (c.forward)
            Pyravin::Memory::Heap::moveForwardByAssignment(data.data() + c.destination,
                                                           data.data() + c.source, c.count);
        else
            Pyravin::Memory::Heap::moveBackwardByAssignment(data.data() + c.destination,
                                                            data.data() + c.source, c.count);
        std::string joined;
        for (const auto& s : data)
            joined += s;
        EXPECT_EQ(joined, c.expected) << "forward " << c.forward << " count " << c.count;
    }
}

TEST(HeapMemory, CopyByPlacementNewConstructsInAscendingOrder)
{
    const std::string source[3] = {"one", "two", "three"};
    HeapBlock<std::string> block(3);
    // A count of zero must construct nothing, so the next call still finds unconstructed storage.
    Pyravin::Memory::Heap::copyByPlacementNew(block.data, source, 0);
    Pyravin::Memory::Heap::copyByPlacementNew(block.data, source, 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(block.data[i], source[i]);
        // Strings made by placement new need an explicit destructor call before their storage is
        // released.
        block.data[i].~basic_string();
    }
}
