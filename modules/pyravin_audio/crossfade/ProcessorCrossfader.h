#pragma once

#include "pyravin_audio/crossfade/CrossfadeRamp.h"
#include "pyravin_audio/crossfade/FadeBuffers.h"
#include "pyravin_audio/crossfade/ParameterChangeExchangeSet.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace Pyravin
{

/**
 * Click-free parameter changes for a plain signal component (one set through setParameter(kind, value)
 * and read back through getParameter(kind)). Two instances run: the active one renders; a new value of a
 * crossfaded kind goes to the standby one only, both render for one fade while the output moves from the
 * active to the standby output, and then they swap roles. Values of other kinds reach both at once.
 *
 * Crossfaded values travel from any thread to the audio thread through one exchange per kind and are taken
 * at the start of a block when no fade is running; only the newest value of each kind is taken. A component
 * that can continue another one's signal (continueFrom) enters each fade from the active one's memory,
 * otherwise from a cleared state.
 */
template <typename Processor, typename T>
class ProcessorCrossfader
{
public:
    /** Takes ownership of both components; the first one starts active. */
    ProcessorCrossfader(Processor* first, Processor* second, float fadeMillis, ScaleType curve)
        : components{first, second}, ramp(fadeMillis, first->getSampleRate(), curve)
    {
    }

    ProcessorCrossfader(const ProcessorCrossfader&) = delete;
    ProcessorCrossfader& operator=(const ProcessorCrossfader&) = delete;

    virtual ~ProcessorCrossfader()
    {
        delete &standby();
        delete &active();
    }

    /** Configuration, before processing starts. */
    void addCrossfadedParameter(int kind) { exchanges.add(kind); }

    /** Any thread: crossfaded kinds are handed to the audio thread, others are set on both at once. */
    void setParameter(int kind, float value)
    {
        if (ParameterChangeExchange* exchange = exchanges.find(kind))
        {
            exchange->publish(value);
            return;
        }
        for (Processor* component : components)
            component->setParameter(kind, value);
    }

    /** Configuration: both components take the rate; the fade keeps its duration and restarts. */
    void setSampleRate(float rate)
    {
        const float previousRate = active().getSampleRate();
        active().setSampleRate(rate);
        standby().setSampleRate(rate);
        ramp.changeSampleRate(previousRate, rate);
    }

    /** Configuration: grows the fade buffers to the next power of two of the block size. */
    void setBlockSize(int numSamples) { fadeBuffers.grow(numSamples); }

    void resetMemory()
    {
        active().resetMemory();
        standby().resetMemory();
        ramp.restart();
    }

    /** Mono block; input and output may be the same buffer. */
    void process(const T* in, T* out, int numSamples) noexcept
    {
        processInChunks(numSamples,
                        [&](int offset, int n, bool fading)
                        {
                            if (fading)
                                standby().process(in + offset, fadeBuffers.get(0), n);
                            active().process(in + offset, out + offset, n);
                            if (fading)
                                ramp.mix(out + offset, fadeBuffers.get(0), n);
                        });
    }

    /** Mono-to-stereo block. */
    void process(const T* in, T* outLeft, T* outRight, int numSamples) noexcept
    {
        processInChunks(numSamples,
                        [&](int offset, int n, bool fading)
                        {
                            if (fading)
                                standby().process(in + offset, fadeBuffers.get(0), fadeBuffers.get(1), n);
                            active().process(in + offset, outLeft + offset, outRight + offset, n);
                            if (fading)
                                mixBoth(outLeft + offset, outRight + offset, n);
                        });
    }

    /** Stereo block. */
    void process(const T* inLeft, const T* inRight, T* outLeft, T* outRight, int numSamples) noexcept
    {
        processInChunks(numSamples,
                        [&](int offset, int n, bool fading)
                        {
                            if (fading)
                                standby().process(inLeft + offset, inRight + offset, fadeBuffers.get(0),
                                                  fadeBuffers.get(1), n);
                            active().process(inLeft + offset, inRight + offset, outLeft + offset,
                                             outRight + offset, n);
                            if (fading)
                                mixBoth(outLeft + offset, outRight + offset, n);
                        });
    }

    /** Start of a block: takes new values when no fade runs, and starts a fade when one differs. */
    void updateCrossfadingStateBeforeProcessing() noexcept
    {
        if (fading)
            return;
        bool changed = false;
        for (const auto& exchange : exchanges)
        {
            ParameterChange change;
            if (exchange->take(change) && !(change.value == active().getParameter(change.index)))
            {
                standby().setParameter(change.index, change.value);
                changed = true;
            }
        }
        if (!changed)
            return;
        if constexpr (requires(Processor & a, const Processor& b) { a.continueFrom(b); })
            standby().continueFrom(active());
        fading = true;
    }

    /** End of a block: once the fade is complete the components agree, swap and the old one is cleared. */
    void updateCrossfadingStateAfterProcessing() noexcept
    {
        if (!ramp.isComplete())
            return;
        for (const auto& exchange : exchanges)
        {
            const int kind = exchange->getIndex();
            const float value = standby().getParameter(kind);
            if (!(active().getParameter(kind) == value))
                active().setParameter(kind, value);
        }
        activeIndex.store(1 - activeIndex.load(std::memory_order_relaxed), std::memory_order_release);
        standby().resetMemory();
        fading = false;
        ramp.restart();
    }

    bool isFading() const noexcept { return fading; }
    int getFadeLength() const noexcept { return ramp.getLength(); }
    int getFadePosition() const noexcept { return ramp.getPosition(); }
    int getFadeBufferCapacity() const noexcept { return fadeBuffers.getCapacity(); }
    Processor& getActive() noexcept { return active(); }
    Processor& getStandby() noexcept { return standby(); }

private:
    Processor& active() const noexcept { return *components[activeIndex.load(std::memory_order_acquire)]; }
    Processor& standby() const noexcept
    {
        return *components[1 - activeIndex.load(std::memory_order_acquire)];
    }

    void mixBoth(T* outLeft, T* outRight, int n) noexcept
    {
        ramp.mix(outLeft, fadeBuffers.get(0), n);
        ramp.mix(outRight, fadeBuffers.get(1), n);
    }

    // A block longer than the fade buffers is faded in pieces that fit them; without fade buffers a
    // change is taken over at once.
    template <typename Render>
    void processInChunks(int numSamples, Render&& render) noexcept
    {
        updateCrossfadingStateBeforeProcessing();
        if (fading && fadeBuffers.getCapacity() == 0)
            ramp.advance(ramp.getLength() - ramp.getPosition());
        int offset = 0;
        do
        {
            const int n =
                fading ? std::min(numSamples - offset, fadeBuffers.getCapacity()) : numSamples - offset;
            const bool fadingNow = fading && n > 0;
            render(offset, n, fadingNow);
            offset += n;
            if (fading)
            {
                ramp.advance(n);
                updateCrossfadingStateAfterProcessing();
            }
        } while (offset < numSamples);
    }

    // The roles swap by one store of the active index; the pair itself never changes, so a thread that sets
    // a value on both components always reaches both.
    Processor* const components[2];
    std::atomic<int> activeIndex{0};
    ParameterChangeExchangeSet exchanges;
    bool fading = false;
    CrossfadeRamp<T> ramp;
    FadeBuffers<T> fadeBuffers;
};

} // namespace Pyravin
