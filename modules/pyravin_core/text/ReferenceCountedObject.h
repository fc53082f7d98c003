#pragma once

#include "pyravin_core/containers/Uncopyable.h"

#include <atomic>
#include <cstdint>

namespace Pyravin
{

/** Base of objects shared by several handles. The count changes only by atomic increment and decrement;
    the handle whose release brings it to zero calls onReferenceCountSetToZero and then deletes the object. */
template <typename ObjectType>
class ReferenceCountedObject : private Uncopyable
{
public:
    ReferenceCountedObject() = default;
    virtual ~ReferenceCountedObject() = default;

    void incReferenceCount() noexcept { referenceCount.fetch_add(1, std::memory_order_relaxed); }

    int32_t getReferenceCount() const noexcept { return referenceCount.load(std::memory_order_relaxed); }

    /** Drops one reference of object (may be null) and destroys it when that was the last. */
    static void release(ObjectType* object) noexcept
    {
        if (object != nullptr && object->decReferenceCount())
        {
            object->onReferenceCountSetToZero();
            delete object;
        }
    }

    virtual void onReferenceCountSetToZero() {}

private:
    /** Returns true when this call dropped the last reference. */
    bool decReferenceCount() noexcept { return referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1; }

    std::atomic<int32_t> referenceCount{0};
};

} // namespace Pyravin
