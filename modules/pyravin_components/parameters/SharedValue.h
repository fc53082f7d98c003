#pragma once

#include <atomic>

namespace Pyravin
{

/** A single value that one thread stores and others read without a lock: parameter values are set from the
    message thread and, for MIDI-bound changes, from the audio thread. Loads and stores are relaxed: each is
    one indivisible access, and nothing else is ordered by it. Copies take a snapshot of the value. */
template <typename T>
class SharedValue
{
public:
    static_assert(std::atomic<T>::is_always_lock_free);

    SharedValue(T initial = T()) noexcept : value(initial) {}
    SharedValue(const SharedValue& other) noexcept : value(other.get()) {}
    SharedValue& operator=(const SharedValue& other) noexcept
    {
        set(other.get());
        return *this;
    }
    SharedValue& operator=(T newValue) noexcept
    {
        set(newValue);
        return *this;
    }

    T get() const noexcept { return value.load(std::memory_order_relaxed); }
    void set(T newValue) noexcept { value.store(newValue, std::memory_order_relaxed); }
    operator T() const noexcept { return get(); }

private:
    std::atomic<T> value;
};

} // namespace Pyravin
