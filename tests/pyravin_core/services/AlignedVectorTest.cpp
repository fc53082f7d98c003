/*
 * Checks the growth, alignment and copy rules of Vector and AlignedComplexVector by looking
 * straight at their storage. Buffers are resized or assigned, then both the values and the data
 * pointers are compared, so that an unexpected reallocation shows as clearly as a wrong value. An
 * emptied container must be back at a null pointer and a count of 0, the same state as a fresh
 * one.
 */
#include "pyravin_core/memory/AlignedVector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <malloc.h>
#include <vector>

using namespace Pyravin;

namespace
{
template <typename T>
std::vector<T> contents(const Vector<T>& v)
{
    return std::vector<T>(v.begin(), v.end());
}

bool isAligned(const void* p, std::uintptr_t alignment)
{
    return reinterpret_cast<std::uintptr_t>(p) % alignment == 0;
}
} // namespace

TEST(AlignedVector, FreshVectorIsEmpty)
{
    Vector<float> v;
    EXPECT_EQ(v.getData(), nullptr);
    EXPECT_EQ(v.getCount(), 0);
    AlignedComplexVector<float, 16> c;
    EXPECT_EQ(c.getReal(), nullptr);
    EXPECT_EQ(c.getImaginary(), nullptr);
    EXPECT_EQ(c.getCount(), 0);
}

TEST(AlignedVector, ResizeKeepsContentsAndZeroFills)
{
    Vector<float> v;
    v.resize(3);
    v[0] = 1.0f;
    v[1] = 2.0f;
    v[2] = 3.0f;
    v.resize(5);
    // Growing from 3 to 5 keeps the first three values, and the new elements 3 and 4 read 0.
    EXPECT_EQ(contents(v), (std::vector<float>{1, 2, 3, 0, 0}));
    v.resize(2);
    EXPECT_EQ(contents(v), (std::vector<float>{1, 2}));
    v.resize(0);
    EXPECT_EQ(v.getData(), nullptr);
    EXPECT_EQ(v.getCount(), 0);
    // The storage was given up at count 0, so the earlier 1 and 2 must not come back: all four
    // elements read 0.
    v.resize(4);
    EXPECT_EQ(contents(v), (std::vector<float>{0, 0, 0, 0}));
    // A negative count acts like 0 instead of becoming a huge unsigned size.
    v.resize(-3);
    EXPECT_EQ(v.getCount(), 0);
}

TEST(AlignedVector, StorageIsAlignedAndRoundedUpTo16Bytes)
{
    struct Case
    {
        int count;
        std::size_t minimumBlock;
    };
    // Block sizes are whole multiples of 16 bytes: 5 floats need 20 bytes and get 32, 9 need 36
    // and get 48, 1001 need 4004 and get 4016.
    for (const Case c : {Case{1, 16}, Case{4, 16}, Case{5, 32}, Case{9, 48}, Case{1001, 4016}})
    {
        Vector<float> v;
        v.resize(c.count);
        EXPECT_TRUE(isAligned(v.getData(), 16)) << c.count;
        // The allocator may report more than was asked for, so only a lower bound can be tested.
        EXPECT_GE(malloc_usable_size(v.getData()), c.minimumBlock) << c.count;
        Vector<double> d;
        d.resize(c.count);
        EXPECT_TRUE(isAligned(d.getData(), 16)) << c.count;
    }
}

TEST(AlignedVector, AssignmentCopiesInPlaceForEqualCounts)
{
    Vector<double> a, b;
    a.resize(4);
    b.resize(4);
    for (int i = 0; i < 4; ++i)
        a[i] = i + 0.5;
    const double* before = b.getData();
    // With equal counts the existing block is reused, so a pointer taken before the assignment
    // stays valid.
    b = a;
    EXPECT_EQ(b.getData(), before);
    EXPECT_EQ(contents(b), contents(a));

    Vector<double> c;
    c.resize(7);
    c = a;
    EXPECT_EQ(c.getCount(), 4);
    EXPECT_NE(c.getData(), a.getData());
    EXPECT_EQ(contents(c), contents(a));

    const double* self = a.getData();
    // Self-assignment must neither free nor move the block it reads from; element 3 still holds 3
    // + 0.5.
    a = *&a;
    EXPECT_EQ(a.getData(), self);
    EXPECT_EQ(a[3], 3.5);

    Vector<double> empty;
    c = empty;
    EXPECT_EQ(c.getCount(), 0);
    EXPECT_EQ(c.getData(), nullptr);
}

TEST(AlignedVector, ComplexResizeKeepsBothPartsAndZeroFills)
{
    AlignedComplexVector<float, 16> c;
    c.resize(3);
    // The two parts get opposite signs, so values swapped between them during the resize would
    // show.
    for (int i = 0; i < 3; ++i)
    {
        c.getReal()[i] = static_cast<float>(i + 1);
        c.getImaginary()[i] = static_cast<float>(-(i + 1));
    }
    c.resize(6);
    EXPECT_TRUE(isAligned(c.getReal(), 16));
    EXPECT_TRUE(isAligned(c.getImaginary(), 16));
    const float expectedReal[] = {1, 2, 3, 0, 0, 0};
    const float expectedImaginary[] = {-1, -2, -3, 0, 0, 0};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(c.getReal()[i], expectedReal[i]) << i;
        EXPECT_EQ(c.getImaginary()[i], expectedImaginary[i]) << i;
    }
    c.resize(1);
    EXPECT_EQ(c.getReal()[0], 1.0f);
    EXPECT_EQ(c.getImaginary()[0], -1.0f);

    AlignedComplexVector<float, 64> wide;
    wide.resize(3);
    EXPECT_TRUE(isAligned(wide.getReal(), 64));
    EXPECT_TRUE(isAligned(wide.getImaginary(), 64));

    AlignedComplexVector<float, 16> copy;
    copy = c;
    EXPECT_EQ(copy.getCount(), 1);
    EXPECT_EQ(copy.getImaginary()[0], -1.0f);
    c.resize(0);
    EXPECT_EQ(c.getReal(), nullptr);
    EXPECT_EQ(c.getImaginary(), nullptr);
}
