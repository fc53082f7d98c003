#pragma once

#include <atomic>
#include <memory>
#include <vector>

namespace Pyravin
{

/** Immutable states handed from one writer thread to one real-time reader thread without locks or
    allocation on the reader's side: read-copy-update with a single hazard pointer.

    The writer (the message thread) builds every new state whole, publishes it with one atomic exchange and
    keeps the state it replaced in a retire list. The reader announces the state it is about to use in its
    hazard slot and checks that the state is still the published one before it trusts it (Michael's hazard
    pointers, with one slot for the one reader); it clears the slot when it is done. A retired state is freed
    on the writer's thread once the reader's slot no longer names it, so a state stays valid for as long as a
    reader scope holds it, however many publications happen meanwhile.

    Threads: publish, getCurrent, takeReleased and the destructor on the writer's thread; Reader on the one
    reader thread (a second reader at the same time is not supported). */
template <typename T>
class PublishedSnapshot
{
public:
    explicit PublishedSnapshot(std::unique_ptr<const T> initial) : current(initial.release()) {}

    ~PublishedSnapshot() { delete current.load(); }

    PublishedSnapshot(const PublishedSnapshot&) = delete;
    PublishedSnapshot& operator=(const PublishedSnapshot&) = delete;

    //==================================================================================================================
    // Writer side.

    /** The published state; valid on the writer's thread until its next publish. */
    const T& getCurrent() const noexcept { return *current.load(std::memory_order_acquire); }

    /** Makes next the state readers take from now on; the previous one waits in the retire list. */
    void publish(std::unique_ptr<const T> next)
    {
        retired.emplace_back(current.exchange(next.release(), std::memory_order_seq_cst));
    }

    /** Hands over the retired states no reader holds any more; the caller frees them. A state the reader
        took before this call stays in the retire list. */
    std::vector<std::unique_ptr<const T>> takeReleased()
    {
        std::vector<std::unique_ptr<const T>> released;
        const T* const held = hazard.load(std::memory_order_seq_cst);
        for (auto it = retired.begin(); it != retired.end();)
            if (it->get() != held)
            {
                released.push_back(std::move(*it));
                it = retired.erase(it);
            }
            else
                ++it;
        return released;
    }

    /** States published and replaced but not yet freed. */
    size_t getNumRetired() const noexcept { return retired.size(); }

    //==================================================================================================================
    // Reader side.

    /** Holds the published state for its lifetime: no lock, no allocation. */
    class Reader
    {
    public:
        explicit Reader(const PublishedSnapshot& owner) noexcept : owner(owner)
        {
            const T* candidate = owner.current.load(std::memory_order_acquire);
            for (;;)
            {
                owner.hazard.store(candidate, std::memory_order_seq_cst);
                const T* const again = owner.current.load(std::memory_order_seq_cst);
                if (again == candidate)
                    break;
                candidate = again;
            }
            state = candidate;
        }
        ~Reader() { owner.hazard.store(nullptr, std::memory_order_release); }

        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        const T& get() const noexcept { return *state; }
        const T* operator->() const noexcept { return state; }

    private:
        const PublishedSnapshot& owner;
        const T* state = nullptr;
    };

private:
    std::atomic<const T*> current;
    mutable std::atomic<const T*> hazard{nullptr};
    std::vector<std::unique_ptr<const T>> retired;
};

} // namespace Pyravin
