#pragma once

namespace Pyravin
{

/** A pointer that may be absent, returned by lookups that can fail; never owns what it points to. */
template <typename T>
class OptionalPointer
{
public:
    constexpr OptionalPointer() noexcept = default;
    constexpr explicit OptionalPointer(T* pointerToHold) noexcept : pointer(pointerToHold) {}

    constexpr bool isPresent() const noexcept { return pointer != nullptr; }
    constexpr bool isEmpty() const noexcept { return pointer == nullptr; }
    constexpr explicit operator bool() const noexcept { return pointer != nullptr; }

    constexpr T* get() const noexcept { return pointer; }
    constexpr T* operator->() const noexcept { return pointer; }
    constexpr T& operator*() const noexcept { return *pointer; }

    /** The value that holds nothing. */
    static const OptionalPointer empty;

private:
    T* pointer = nullptr;
};

template <typename T>
inline constexpr OptionalPointer<T> OptionalPointer<T>::empty{};

} // namespace Pyravin
