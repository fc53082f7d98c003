#pragma once

#include <atomic>
#include <cstdint>

namespace Pyravin
{

/**
 * Up to 32 numbered settings handed from any thread to the audio thread without locks. A writer stores the
 * value and then marks its number; the audio thread, at the start of a block, clears all marks at once and
 * applies the newest value of each marked number. A value written while the audio thread takes the marks is
 * applied in this block or the next one, never lost; applying a value twice is harmless.
 */
template <typename T, int N>
class PendingSettings
{
    static_assert(N > 0 && N <= 32, "one mark bit per setting");

public:
    /** Any thread; numbers outside 0 .. N - 1 are ignored. */
    void publish(int number, T value) noexcept
    {
        if (number < 0 || number >= N)
            return;
        values[number].store(value, std::memory_order_relaxed);
        marks.fetch_or(1u << number, std::memory_order_release);
    }

    bool hasPending() const noexcept { return marks.load(std::memory_order_relaxed) != 0; }

    /** Audio thread: apply(number, value) for every setting published since the last take, lowest first. */
    template <typename Apply>
    void take(Apply&& apply) noexcept
    {
        if (marks.load(std::memory_order_relaxed) == 0)
            return;
        std::uint32_t taken = marks.exchange(0, std::memory_order_acquire);
        for (int number = 0; taken != 0; ++number, taken >>= 1)
            if ((taken & 1u) != 0)
                apply(number, values[number].load(std::memory_order_relaxed));
    }

    /** Forgets the marks (configuration, while no block runs). */
    void clear() noexcept { marks.store(0, std::memory_order_relaxed); }

private:
    std::atomic<T> values[N]{};
    std::atomic<std::uint32_t> marks{0};
};

} // namespace Pyravin
