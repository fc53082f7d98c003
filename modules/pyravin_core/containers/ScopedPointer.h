#pragma once

#include "pyravin_core/containers/ObjectAllocator.h"

namespace Pyravin
{

/** Owns at most one object and releases it through A when destroyed or when given another object. */
template <typename T, typename A = ObjectAllocator>
class ScopedPointer
{
public:
    ScopedPointer() noexcept = default;
    explicit ScopedPointer(T* objectToOwn) noexcept : object(objectToOwn) {}

    ScopedPointer(const ScopedPointer&) = delete;
    ScopedPointer& operator=(const ScopedPointer&) = delete;

    ~ScopedPointer()
    {
        if (object != nullptr)
            A::release(object);
    }

    /** Takes ownership of newObject and releases the object held so far, unless it is the same one. */
    ScopedPointer& operator=(T* newObject)
    {
        if (newObject != object)
        {
            T* const old = object;
            object = newObject;
            if (old != nullptr)
                A::release(old);
        }
        return *this;
    }

    T* get() const noexcept { return object; }
    T* operator->() const noexcept { return object; }
    T& operator*() const noexcept { return *object; }
    explicit operator bool() const noexcept { return object != nullptr; }

private:
    T* object = nullptr;
};

} // namespace Pyravin
