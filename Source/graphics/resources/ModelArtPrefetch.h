#pragma once

#include "pyravin_core/text/String.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

/**
 * Decodes the pictures of every amplifier's resource archive on a thread of its own, once the program's start
 * is over (the window starts it after its first paint), and keeps them for as long as it lives. An
 * amplifier's panel, its first paint and its row in the model selector then find their images in JUCE's image
 * cache, instead of inflating and decoding them on the message thread the first time the amplifier is chosen
 * (300 to 800 ms, during which the old amplifier went on playing and the window did not paint). The thread
 * waits startDelayMs first, so that the start, up to its painted window, keeps within its memory bound (the
 * amplifiers' pictures are about 360 MB decoded, what a session that tried each amplifier holds anyway).
 * Images a panel asks for before the thread reached them are decoded where they are asked for, as before.
 *
 * Started once from the message thread; the destructor stops the thread (during its wait, or after the
 * picture it is decoding) and waits for it.
 */
class ModelArtPrefetch
{
public:
    ModelArtPrefetch() = default;
    ~ModelArtPrefetch();

    ModelArtPrefetch(const ModelArtPrefetch&) = delete;
    ModelArtPrefetch& operator=(const ModelArtPrefetch&) = delete;

    /** How long after start() the thread begins to decode. */
    static constexpr int startDelayMs = 3000;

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
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false; // under mutex
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> done{false};
    std::thread thread;
};
