#pragma once

#include "pyravin_core/containers/ObjectAllocator.h"

#include <utility>

namespace Pyravin
{

/** Owns one object or block and hands it over when passed by value (moved). The receiver takes the object
   with release(), which leaves the holder empty; a holder that still owns something when it ends releases it
   through A (ObjectAllocator deletes, StandardAllocator frees). */
template <typename T, typename A = ObjectAllocator>
class AutoPointer
{
public:
    AutoPointer() noexcept = default;
    explicit AutoPointer(T* objectToOwn) noexcept : object(objectToOwn) {}
    AutoPointer(AutoPointer&& other) noexcept : object(std::exchange(other.object, nullptr)) {}

    AutoPointer& operator=(AutoPointer&& other) noexcept
    {
        if (this != &other)
        {
            reset();
            object = std::exchange(other.object, nullptr);
        }
        return *this;
    }

    AutoPointer(const AutoPointer&) = delete;
    AutoPointer& operator=(const AutoPointer&) = delete;

    ~AutoPointer() { reset(); }

    /** Gives up ownership: returns the object and leaves this holder empty. */
    [[nodiscard]] T* release() noexcept { return std::exchange(object, nullptr); }

    T* get() const noexcept { return object; }
    T* operator->() const noexcept { return object; }
    T& operator*() const noexcept { return *object; }
    explicit operator bool() const noexcept { return object != nullptr; }

private:
    void reset()
    {
        if (object != nullptr)
            A::release(std::exchange(object, nullptr));
    }

    T* object = nullptr;
};

} // namespace Pyravin
