#pragma once

#include "pyravin_core/threads/ConcurrentObject.h"

#include <atomic>
#include <cstdint>

namespace Pyravin
{

/** A new normalised value for one parameter (or parameter kind) of a crossfaded processor. */
struct ParameterChange
{
    int index = 0;
    float value = -1.0f;
};

/**
 * Hands the newest value of one crossfaded parameter to the audio thread.
 *
 * The underlying exchange admits one writer, but values arrive from the message thread (controls,
 * presets) and from the audio thread (MIDI bindings). Writers are serialised without blocking: each one
 * leaves its value in a pending slot, and whichever writer holds the publishing turn keeps publishing until
 * no newer value is pending. No writer ever waits for another, and only the newest value is taken.
 */
class ParameterChangeExchange
{
public:
    explicit ParameterChangeExchange(int parameterIndex)
        : index(parameterIndex), exchange(ParameterChange{parameterIndex, -1.0f})
    {
    }

    ParameterChangeExchange(const ParameterChangeExchange&) = delete;
    ParameterChangeExchange& operator=(const ParameterChangeExchange&) = delete;

    int getIndex() const noexcept { return index; }

    /** Any thread. */
    void publish(float value) noexcept
    {
        pendingValue.store(value);
        pendingSequence.fetch_add(1);
        for (;;)
        {
            if (publishing.exchange(true))
                return; // the writer holding the turn publishes this value too
            std::uint32_t published;
            do
            {
                published = pendingSequence.load();
                exchange.publish(ParameterChange{index, pendingValue.load()});
            } while (pendingSequence.load() != published);
            publishing.store(false);
            if (pendingSequence.load() == published)
                return;
        }
    }

    /** Reader thread: true and the newest value when one was published since the last take. */
    bool take(ParameterChange& change) noexcept
    {
        if (!exchange.hasNewState())
            return false;
        change = exchange.acquire();
        return true;
    }

private:
    const int index;
    ConcurrentObject<ParameterChange> exchange;
    std::atomic<float> pendingValue{-1.0f};
    std::atomic<std::uint32_t> pendingSequence{0};
    std::atomic<bool> publishing{false};
};

} // namespace Pyravin
