#pragma once

#include "pyravin_core/containers/AbstractComparator.h"
#include "pyravin_core/containers/Arrays.h"
#include "pyravin_core/containers/ElementEquality.h"
#include "pyravin_core/containers/HeapBlock.h"
#include "pyravin_core/containers/HeapMemory.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>

namespace Pyravin
{

/** Growable array of values with a virtual interface, so that pointer arrays, owning arrays and sets refine
   its operations. Elements are copy-constructed into zeroed slots and relocated between slots as raw bytes,
   so an element type must stay valid when its bytes move. When an insertion needs more room than the
   capacity, the capacity becomes need * 3 / 2 + 1 and the added slots are zero; the storage never shrinks,
   except in clear. */
template <typename T>
class Array
{
public:
    static constexpr int defaultCapacity = 16;

    Array() : storage(defaultCapacity) {}

    /** An empty array with room for initialCapacity elements; no storage when it is below 1. */
    explicit Array(int initialCapacity) : storage(initialCapacity > 0 ? initialCapacity : 0) {}

    /** An array holding copies of the N values, with capacity N. */
    template <size_t N>
    explicit Array(const T (&values)[N]) : storage(static_cast<int64_t>(N))
    {
        Memory::Heap::copyByPlacementNew(storage.data, values, static_cast<int>(N));
        count = static_cast<int>(N);
    }

    /** Same count and capacity as the other array, with copies of its elements. */
    Array(const Array& other) : storage(other.storage.size > 0 ? other.storage.size : 0)
    {
        Memory::Heap::copyByPlacementNew(storage.data, other.storage.data, other.count);
        count = other.count;
    }

    /** Replaces the elements with copies of the other's; the capacity grows when needed and never shrinks. */
    Array& operator=(const Array& other)
    {
        if (this != &other)
        {
            clearAndEnsureCapacity(other.count);
            Memory::Heap::copyByPlacementNew(storage.data, other.storage.data, other.count);
            count = other.count;
        }
        return *this;
    }

    virtual ~Array()
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (int i = 0; i < count; ++i)
                storage.data[i].~T();
    }

    //==================================================================================================================
    // The virtual interface, in its fixed slot order.

    /** True when both arrays hold equal elements in the same order, whatever the other's class. */
    virtual bool equals(const Array& other) const
    {
        if (count != other.count)
            return false;
        for (int i = 0; i < count; ++i)
            if (!elementsEqual(storage.data[i], other.storage.data[i]))
                return false;
        return true;
    }

    /** Assigns the value to the element at index. */
    virtual bool set(int index, const T& value)
    {
        storage.data[index] = value;
        return true;
    }

    /** Removes every element that equals some element of other (another array). */
    virtual void removeAll(const Array& other)
    {
        for (int i = 0; i < other.count; ++i)
            removeAllOccurences(other.storage.data[i]);
    }

    /** Removes every element that equals no element of other (another array). An element that equals nothing,
        not even a copy of itself (a null string, a NaN), is removed too. */
    virtual void retainAll(const Array& other)
    {
        int i = 0;
        while (i < count)
        {
            const T examined(storage.data[i]);
            if (other.indexOfElement(examined) >= 0)
                ++i;
            else if (!removeAllOccurences(examined))
                (void)remove(i);
        }
    }

    /** Destroys every element and releases the storage: count and capacity become 0. */
    virtual void clear()
    {
        destroyObjectRange(0, count);
        storage.reallocate(0);
        count = 0;
    }

    /** Destroys every element and leaves its slot all-zero; count and capacity stay. */
    virtual void zeroFill() { destroyObjectRange(0, count); }

    /** Inserts a copy of the value before the element at index (0 to count). */
    virtual bool insert(int index, const T& value)
    {
        insertCopy(index, value);
        return true;
    }

    virtual bool insertFirst(const T& value) { return insert(0, value); }
    virtual bool insertLast(const T& value) { return insert(count, value); }

    /** Inserts copies of every element of other before the element at index, growing the storage once. */
    virtual bool insertAll(int index, const Array& other)
    {
        const int n = other.count;
        if (n == 0)
            return true;
        if (&other == this && index < count)
        {
            const Array source(other);
            return Array::insertAll(index, source);
        }
        ensureCapacity(count + n);
        T* const d = storage.data;
        const int tail = count - index;
        if (tail > 0)
        {
            std::memmove(static_cast<void*>(d + index + n), static_cast<const void*>(d + index),
                         static_cast<size_t>(tail) * sizeof(T));
            std::memset(static_cast<void*>(d + index), 0,
                        static_cast<size_t>(n < tail ? n : tail) * sizeof(T));
        }
        Memory::Heap::copyByPlacementNew(d + index, other.storage.data, n);
        count += n;
        return true;
    }

    /** Removes the element at index and returns it; the later elements move down. */
    virtual T remove(int index)
    {
        T result(storage.data[index]);
        destroyObject(index);
        closeGap(index, index + 1);
        --count;
        return result;
    }

    /** Removes the elements from `from` up to `to` (included when inclusive is true). */
    virtual void removeRange(int from, int to, bool inclusive)
    {
        const int end = inclusive ? to + 1 : to;
        if (end <= from)
            return;
        destroyObjectRange(from, end);
        closeGap(from, end);
        count -= end - from;
    }

    /** Removes the elements from index to the end. */
    virtual void removeFrom(int index)
    {
        destroyObjectRange(index, count);
        count = index;
    }

    virtual bool removeFirstOccurence(const T& element)
    {
        const int index = indexOfElement(element);
        if (index < 0)
            return false;
        (void)remove(index);
        return true;
    }

    virtual bool removeLastOccurence(const T& element)
    {
        const int index = lastIndexOfElement(element);
        if (index < 0)
            return false;
        (void)remove(index);
        return true;
    }

    /** Removes every element equal to the given one. An element of this array itself is copied first, since
       the removals shift it. */
    virtual bool removeAllOccurences(const T& element)
    {
        if (isStoredHere(element))
        {
            const T copy(element);
            return Array::removeAllOccurences(copy);
        }
        int index = indexOfElement(element);
        if (index < 0)
            return false;
        do
        {
            (void)remove(index);
            index = indexOfElement(element);
        } while (index >= 0);
        return true;
    }

    virtual T removeFirst() { return remove(0); }
    virtual T removeLast() { return remove(count - 1); }

    virtual bool add(const T& value) { return insertLast(value); }

    /** Appends the value through add unless an equal element is present. */
    virtual bool addIfMissing(const T& value)
    {
        if (indexOfElement(value) >= 0)
            return false;
        return add(value);
    }

    /** Appends copies of every element of other, growing the storage once; false when other is empty. */
    virtual bool addAll(const Array& other)
    {
        const int n = other.count;
        if (n == 0)
            return false;
        ensureCapacity(count + n);
        Memory::Heap::copyByPlacementNew(storage.data + count, other.storage.data, n);
        count += n;
        return true;
    }

    /** Moves the element at from to to; the elements in between shift one place toward from. */
    virtual void move(int from, int to) { Arrays::moveElementByAssignment(storage.data, from, to); }

    virtual void swapElement(int first, int second) { Arrays::swapElement(storage.data, first, second); }

    virtual int countOccurrences(const T& element) const
    {
        int found = 0;
        for (int i = 0; i < count; ++i)
            if (elementsEqual(storage.data[i], element))
                ++found;
        return found;
    }

    //==================================================================================================================

    /** Sorts the elements from..to (both included) by quicksort around a copy of the middle element (Hoare
        partition, both sides recursed, left first), exchanging through the virtual swapElement. Not stable.
     */
    void sort(const AbstractComparator<T>& comparator, int from, int to, bool ascending)
    {
        if (from == to)
            return;
        const T pivot(storage.data[(from + to) >> 1]);
        int i = from;
        int j = to;
        while (i <= j)
        {
            if (ascending)
            {
                while (comparator.compare(storage.data[i], pivot) < 0)
                    ++i;
                while (comparator.compare(storage.data[j], pivot) > 0)
                    --j;
            }
            else
            {
                while (comparator.compare(storage.data[i], pivot) > 0)
                    ++i;
                while (comparator.compare(storage.data[j], pivot) < 0)
                    --j;
            }
            if (i <= j)
            {
                swapElement(i, j);
                ++i;
                --j;
            }
        }
        if (from < j)
            sort(comparator, from, j, ascending);
        if (i < to)
            sort(comparator, i, to, ascending);
    }

    /** Grows the storage to need * 3 / 2 + 1 slots when it holds fewer than need. */
    void ensureCapacity(int need)
    {
        if (storage.size >= need)
            return;
        const auto newCapacity =
            static_cast<int64_t>(static_cast<int32_t>(static_cast<int64_t>(need) * 3 / 2 + 1));
        if (newCapacity != storage.size)
            storage.reallocate(newCapacity);
    }

    /** Destroys every element, grows the storage to hold need, and empties the array. */
    void clearAndEnsureCapacity(int need)
    {
        destroyObjectRange(0, count);
        ensureCapacity(need);
        count = 0;
    }

    /** Destroys the element at index and zeroes its slot; count is unchanged. */
    void destroyObject(int index)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            storage.data[index].~T();
        std::memset(static_cast<void*>(storage.data + index), 0, sizeof(T));
    }

    /** destroyObject on each index from first up to end - 1. */
    void destroyObjectRange(int first, int end)
    {
        if (first >= end)
            return;
        if constexpr (std::is_trivially_destructible_v<T>)
            std::memset(static_cast<void*>(storage.data + first), 0,
                        static_cast<size_t>(end - first) * sizeof(T));
        else
            for (int i = first; i < end; ++i)
                destroyObject(i);
    }

    //==================================================================================================================
    // Direct access, without index checks.

    T& operator[](int index) noexcept { return storage.data[index]; }
    const T& operator[](int index) const noexcept { return storage.data[index]; }
    T* begin() noexcept { return storage.data; }
    T* end() noexcept { return storage.data + count; }
    const T* begin() const noexcept { return storage.data; }
    const T* end() const noexcept { return storage.data + count; }
    T* getData() const noexcept { return storage.data; }
    int size() const noexcept { return count; }
    int64_t getCapacity() const noexcept { return storage.size; }

    /** Number of live elements, in slots 0 to count - 1. */
    int count = 0;
    /** The slots; storage.size is the capacity. */
    HeapBlock<T, StandardAllocator> storage;

    /** Index of the first element equal to the given one, or -1. */
    int indexOfElement(const T& element) const
    {
        for (int i = 0; i < count; ++i)
            if (elementsEqual(storage.data[i], element))
                return i;
        return -1;
    }

    /** Index of the last element equal to the given one, or -1. */
    int lastIndexOfElement(const T& element) const
    {
        for (int i = count - 1; i >= 0; --i)
            if (elementsEqual(storage.data[i], element))
                return i;
        return -1;
    }

protected:
    /** Array's own insertion: grows, shifts the tail up as raw bytes and copy-constructs the value in place.
       A value that is an element of this array is copied first, since growth and shifting would move it. */
    void insertCopy(int index, const T& value)
    {
        if (isStoredHere(value))
        {
            const T copy(value);
            insertCopy(index, copy);
            return;
        }
        ensureCapacity(count + 1);
        T* const d = storage.data;
        if (index < count)
        {
            std::memmove(static_cast<void*>(d + index + 1), static_cast<const void*>(d + index),
                         static_cast<size_t>(count - index) * sizeof(T));
            std::memset(static_cast<void*>(d + index), 0, sizeof(T));
        }
        new (static_cast<void*>(d + index)) T(value);
        ++count;
    }

    bool isStoredHere(const T& value) const noexcept
    {
        return std::greater_equal<const T*>()(&value, storage.data) &&
               std::less<const T*>()(&value, storage.data + count);
    }

    /** Moves the elements from end to count - 1 down to start as raw bytes; the slots left behind keep their
     * bytes. */
    void closeGap(int start, int end) noexcept
    {
        if (count > end)
            std::memmove(static_cast<void*>(storage.data + start),
                         static_cast<const void*>(storage.data + end),
                         static_cast<size_t>(count - end) * sizeof(T));
    }
};

} // namespace Pyravin
