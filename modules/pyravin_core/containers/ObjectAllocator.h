#pragma once

namespace Pyravin
{

/** Allocator policy for single objects on the object heap: release deletes the object, through its virtual
    destructor where the class has one. Stateless. */
struct ObjectAllocator
{
    template <typename T>
    static void release(T* object) noexcept(noexcept(delete object))
    {
        delete object;
    }
};

} // namespace Pyravin
