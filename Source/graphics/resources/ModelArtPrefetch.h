#pragma once

#include "pyravin_core/text/String.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <thread>
#include <vector>

/**
 * Decodes the pictures of every model's resource archive on a thread of its own, amplifiers first, then the
 * stompboxes and the effects, and keeps them for as long as it lives. A model's panel, its first paint and
 * its row in the model selector then find their images in JUCE's image cache, instead of inflating and
 * decoding them on the message thread the first time the model is chosen (a few hundred milliseconds for an
 * amplifier, during which the old model went on playing and the window did not paint). Images a panel asks
 * for before the thread reached them are decoded where they are asked for, as before.
 *
 * Started once from the message thread; the destructor stops the thread after the picture it is decoding
 * and waits for it.
 */
class ModelArtPrefetch
{
public:
    ModelArtPrefetch() = default;
    ~ModelArtPrefetch();

    ModelArtPrefetch(const ModelArtPrefetch&) = delete;
    ModelArtPrefetch& operator=(const ModelArtPrefetch&) = delete;

    /** Starts the thread; a second call does nothing. */
    void start();
    bool isStarted() const noexcept { return thread.joinable(); }
    /** Whether every picture has been decoded (or the thread was stopped). */
    bool isDone() const noexcept { return done.load(std::memory_order_acquire); }
    /** The pictures kept; only once isDone(). */
    int getNumImages() const noexcept { return isDone() ? static_cast<int>(images.size()) : 0; }

private:
    void run(const Pyravin::String& folder);

    std::vector<juce::Image> images; // the thread's own until done
    std::atomic<bool> stopping{false};
    std::atomic<bool> done{false};
    std::thread thread;
};
