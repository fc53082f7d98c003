#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace Pyravin
{

/** A bounded queue of plain records from one real-time producer to one consumer, preallocated and lock-free
    on both sides (a ring of slots with sequence numbers after Dmitry Vyukov's bounded queue).

    A full queue never makes the producer wait. When the oldest record is one the producer may give up (the
    predicate passed to push says which), the producer claims it as a consumer would, drops it and stores the
    new record in its place; otherwise the new record is refused. Both outcomes are counted in
    getNumDropped(); push answers whether the new record is queued.

    Threads: push on the producer thread; pop on the consumer thread; the counters on any thread. */
template <typename Record, size_t capacity>
class HandOverQueue
{
    static_assert(capacity >= 2 && (capacity & (capacity - 1)) == 0, "capacity must be a power of two");
    static_assert(std::is_trivially_copyable_v<Record>, "records are plain data");

public:
    HandOverQueue() noexcept
    {
        for (size_t i = 0; i < capacity; ++i)
            slots[i].sequence.store(i, std::memory_order_relaxed);
    }

    HandOverQueue(const HandOverQueue&) = delete;
    HandOverQueue& operator=(const HandOverQueue&) = delete;

    static constexpr size_t getCapacity() noexcept { return capacity; }

    /** Producer: queues the record; when the queue is full, drops the oldest record if mayDrop(oldest) holds
        and queues this one in its place, else refuses this one. */
    template <typename MayDrop>
    bool push(const Record& record, MayDrop&& mayDrop) noexcept
    {
        Slot* slot = &slots[tail & mask];
        if (slot->sequence.load(std::memory_order_acquire) != tail)
        {
            dropped.fetch_add(1, std::memory_order_relaxed);
            if (!dropOldest(mayDrop))
                return false;
        }
        slot->record = record;
        slot->sequence.store(tail + 1, std::memory_order_release);
        ++tail;
        return true;
    }

    /** Consumer: takes the oldest record; false when the queue is empty. */
    bool pop(Record& record) noexcept
    {
        size_t position = head.load(std::memory_order_relaxed);
        for (;;)
        {
            Slot& slot = slots[position & mask];
            if (slot.sequence.load(std::memory_order_acquire) != position + 1)
            {
                // Empty, unless the producer dropped this record meanwhile: then look again from the new
                // head.
                const size_t now = head.load(std::memory_order_acquire);
                if (now == position)
                    return false;
                position = now;
                continue;
            }
            if (head.compare_exchange_weak(position, position + 1, std::memory_order_acq_rel,
                                           std::memory_order_relaxed))
            {
                record = slot.record;
                slot.sequence.store(position + capacity, std::memory_order_release);
                return true;
            }
        }
    }

    /** Records dropped or refused because the queue was full. */
    uint64_t getNumDropped() const noexcept { return dropped.load(std::memory_order_relaxed); }

private:
    struct Slot
    {
        std::atomic<size_t> sequence{0};
        Record record{};
    };

    /** The producer found its slot taken. When the queue is full and its oldest record may go, that record is
        claimed and released, which frees exactly the producer's slot. */
    template <typename MayDrop>
    bool dropOldest(MayDrop& mayDrop) noexcept
    {
        size_t oldest = head.load(std::memory_order_acquire);
        if (tail - oldest != capacity) // the consumer is still copying the oldest record out
            return false;
        Slot& slot = slots[oldest & mask];
        // Only this thread ever writes a record, so reading one the consumer may be copying is no race.
        if (slot.sequence.load(std::memory_order_acquire) != oldest + 1 || !mayDrop(slot.record))
            return false;
        if (!head.compare_exchange_strong(oldest, oldest + 1, std::memory_order_acq_rel,
                                          std::memory_order_relaxed))
            return false;
        slot.sequence.store(oldest + capacity, std::memory_order_release);
        return true;
    }

    static constexpr size_t mask = capacity - 1;

    std::array<Slot, capacity> slots;
    std::atomic<size_t> head{0};
    size_t tail = 0;
    std::atomic<uint64_t> dropped{0};
};

} // namespace Pyravin
