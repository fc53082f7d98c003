#pragma once

#include "pyravin_core/containers/ObjectAllocator.h"
#include "pyravin_core/containers/OwnedPointerRemovals.h"
#include "pyravin_core/containers/PointersSet.h"
#include "pyravin_core/containers/Uncopyable.h"

namespace Pyravin
{

/** Set of distinct pointers that owns its objects and deletes them through A whenever it drops them: set,
    remove (and every removal built on it), removeFrom, removeRange, zeroFill, clear, removeAll, retainAll and
    its destruction. Array's own remove takes an object out without deleting it. */
template <typename T, typename A = ObjectAllocator>
class OwnedPointersSet : public PointersSet<T>, private Uncopyable
{
public:
    OwnedPointersSet() = default;
    explicit OwnedPointersSet(int initialCapacity) : PointersSet<T>(initialCapacity) {}

    ~OwnedPointersSet() override { releaseRange(0, this->count); }

    /** Replaces the pointer in the slot and deletes the object it replaced. Refused (false, nothing changes)
       when the slot already holds object, or when the set holds it in another slot, which would delete it
       twice. */
    bool set(int index, T* const& object) override
    {
        if (object != nullptr && this->indexOfElement(object) >= 0)
            return false;
        return OwnedPointerRemovals::replaceSlot<A>(this->storage.data, index, object);
    }

    /** Removes the pointer at index and deletes its object; returns null. */
    T* remove(int index) override
    {
        OwnedPointerRemovals::release<A>(Array<T*>::remove(index));
        return nullptr;
    }

    void removeFrom(int index) override
    {
        releaseRange(index, this->count);
        Array<T*>::removeFrom(index);
    }

    void removeRange(int from, int to, bool inclusive) override
    {
        releaseRange(from, inclusive ? to + 1 : to);
        Array<T*>::removeRange(from, to, inclusive);
    }

    /** Deletes every object and leaves the slots empty; the count stays. */
    void zeroFill() override { releaseRange(0, this->count); }

    /** Deletes every object in set order; the count becomes 0 and the storage stays. */
    void clear() override
    {
        releaseRange(0, this->count);
        this->count = 0;
    }

    /** Removes and deletes the first occurrence of each pointer of other. */
    void removeAll(const Array<T*>& other) override { OwnedPointerRemovals::removeAll(*this, other); }

    /** Removes and deletes every element whose pointer is not in other. */
    void retainAll(const Array<T*>& other) override { OwnedPointerRemovals::retainAll(*this, other); }

private:
    void releaseRange(int first, int end)
    {
        OwnedPointerRemovals::releaseSlots<A>(this->storage.data, first, end);
    }
};

} // namespace Pyravin
