#pragma once

#include <atomic>
#include <cstdint>

namespace Pyravin
{

/** Hands a state from one writer thread to one reader thread without locks: a triple buffer with one atomic
    index (three copies: the reader's, the writer's spare and the latest publication).

    The writer fills the spare copy completely and publishes it; the reader acquires before each use and
    keeps using its copy until its next acquire. A publication never touches the copy the reader holds, so
    any number of publications between two acquires is safe; the reader then sees only the last one. The
    spare copy the writer gets back after a publication holds an older state: the writer assigns a whole
    new state to it (for example from its own master copy) rather than editing it. */
template <typename T>
class ConcurrentObject
{
public:
    ConcurrentObject() = default;
    explicit ConcurrentObject(const T& initial) : copies{initial, initial, initial} {}

    ConcurrentObject(const ConcurrentObject&) = delete;
    ConcurrentObject& operator=(const ConcurrentObject&) = delete;

    // Writer side: one thread.

    /** The copy only the writer touches; it becomes the latest state with publish(). */
    T& getSpare() noexcept { return copies[spare]; }

    /** Makes the spare copy the latest state; the writer receives the previous latest copy as its new spare.
     */
    void publish() noexcept
    {
        const std::uint8_t previous =
            latest.exchange(static_cast<std::uint8_t>(spare | freshFlag), std::memory_order_acq_rel);
        spare = static_cast<std::uint8_t>(previous & indexMask);
    }

    /** Assigns the new state to the spare copy and publishes it. */
    void publish(const T& newState)
    {
        getSpare() = newState;
        publish();
    }

    // Reader side: one thread.

    /** Takes over the latest publication, if there is a new one, and returns the reader's copy. */
    T& acquire() noexcept
    {
        if ((latest.load(std::memory_order_acquire) & freshFlag) != 0)
        {
            const std::uint8_t previous = latest.exchange(current, std::memory_order_acq_rel);
            current = static_cast<std::uint8_t>(previous & indexMask);
        }
        return copies[current];
    }

    /** The reader's copy, as of its last acquire. */
    T& getCurrent() noexcept { return copies[current]; }
    const T& getCurrent() const noexcept { return copies[current]; }

    /** Whether a publication is waiting that the reader has not acquired yet. */
    bool hasNewState() const noexcept { return (latest.load(std::memory_order_acquire) & freshFlag) != 0; }

private:
    static constexpr std::uint8_t indexMask = 3;
    static constexpr std::uint8_t freshFlag = 4;

    T copies[3]{};
    std::uint8_t current = 0;
    std::uint8_t spare = 1;
    std::atomic<std::uint8_t> latest{2};
};

} // namespace Pyravin
