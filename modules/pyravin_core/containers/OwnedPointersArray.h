#pragma once

#include "pyravin_core/containers/ObjectAllocator.h"
#include "pyravin_core/containers/OwnedPointerRemovals.h"
#include "pyravin_core/containers/PointersArray.h"
#include "pyravin_core/containers/Uncopyable.h"

namespace Pyravin
{

/** Array of pointers that owns the objects they point to and deletes them through A whenever it drops them:
    set, remove (and every removal built on it), removeFrom, clear, removeAll, retainAll, a shrinking resize
   and its destruction. removeRange, zeroFill and move(from, to, true) drop pointers without deleting: the
   caller has taken those objects over. Array's own remove takes an object out without deleting it. */
template <typename T, typename A = ObjectAllocator>
class OwnedPointersArray : public PointersArray<T>, private Uncopyable
{
public:
    OwnedPointersArray() = default;

    /** size empty slots. */
    explicit OwnedPointersArray(int size) : PointersArray<T>(size) {}

    ~OwnedPointersArray() override { destroyDataContent(); }

    /** Deletes every held object and empties its slot; the count is unchanged. */
    void destroyDataContent() { OwnedPointerRemovals::releaseSlots<A>(this->storage.data, 0, this->count); }

    /** Stores object in the slot and deletes the object it replaces; false when the slot already holds it. */
    bool set(int index, T* const& object) override
    {
        return OwnedPointerRemovals::replaceSlot<A>(this->storage.data, index, object);
    }

    /** Removes the pointer at index and deletes its object; returns null. */
    T* remove(int index) override
    {
        OwnedPointerRemovals::release<A>(Array<T*>::remove(index));
        return nullptr;
    }

    /** Removes and deletes every element from index to the end, in ascending order. */
    void removeFrom(int index) override
    {
        while (this->count > index)
            this->remove(index);
    }

    /** Deletes every object; the count becomes 0 and the storage stays. */
    void clear() override
    {
        destroyDataContent();
        this->count = 0;
    }

    /** Removes and deletes the first occurrence of each pointer of other. */
    void removeAll(const Array<T*>& other) override { OwnedPointerRemovals::removeAll(*this, other); }

    /** Removes and deletes every element whose pointer is not in other. */
    void retainAll(const Array<T*>& other) override { OwnedPointerRemovals::retainAll(*this, other); }

    /** Appends the pointers of other one by one through add and owns their objects. Adding this array to
       itself would hold every object twice; it is refused (false, nothing changes) unless the array is empty.
     */
    bool addAll(const Array<T*>& other) override
    {
        if (&other == this)
            return this->count == 0;
        for (int k = 0; k < other.count; ++k)
            this->add(other.storage.data[k]);
        return true;
    }

    /** Makes the count n: deletes the objects beyond n when shrinking, adds empty slots when growing. */
    void resize(int n) override
    {
        if (n == this->count)
            return;
        this->ensureCapacity(n);
        if (this->count > n)
            this->removeFrom(n);
        PointersArray<T>::resize(n);
    }
};

} // namespace Pyravin
