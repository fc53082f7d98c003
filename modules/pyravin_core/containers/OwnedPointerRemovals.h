#pragma once

#include "pyravin_core/containers/Array.h"

namespace Pyravin
{

/** The deleting operations the owning containers share. The bulk removals go through the owner's own virtual
    remove, which deletes the object whose pointer comes out, so the same code serves OwnedPointersArray and
    OwnedPointersSet. */
struct OwnedPointerRemovals
{
    /** Deletes the object through A; nothing for null. */
    template <typename A, typename T>
    static void release(T* const object)
    {
        if (object != nullptr)
            A::release(object);
    }

    /** Stores object in the slot and deletes the object it replaces; false, and nothing changes, when the
       slot already holds it. */
    template <typename A, typename T>
    static bool replaceSlot(T** const slots, int index, T* const object)
    {
        T* const old = slots[index];
        if (old == object)
            return false;
        slots[index] = object;
        release<A>(old);
        return true;
    }

    /** Deletes the objects of slots [first, end) through A and leaves those slots empty. */
    template <typename A, typename T>
    static void releaseSlots(T** const slots, int first, int end)
    {
        for (int i = first; i < end; ++i)
            if (T* const object = slots[i])
            {
                slots[i] = nullptr;
                A::release(object);
            }
    }

    /** Removes from owner the first occurrence of each pointer of other. */
    template <typename T>
    static void removeAll(Array<T*>& owner, const Array<T*>& other)
    {
        if (other.count == 0 || owner.count == 0)
            return;
        for (int k = 0; k < other.count; ++k)
        {
            const int index = owner.indexOfElement(other.storage.data[k]);
            if (index >= 0)
                owner.remove(index);
        }
    }

    /** Removes from owner every element whose pointer is not in other. */
    template <typename T>
    static void retainAll(Array<T*>& owner, const Array<T*>& other)
    {
        int i = 0;
        while (i < owner.count)
        {
            if (other.indexOfElement(owner.storage.data[i]) < 0)
                owner.remove(i);
            else
                ++i;
        }
    }
};

} // namespace Pyravin
