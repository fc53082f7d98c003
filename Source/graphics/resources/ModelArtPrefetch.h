#pragma once

#include "engine/model/KavaroModel.h"
#include "pyravin_core/text/String.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

/**
 * Decodes the pictures of models' resource archives on a thread of its own, once the program's start is over
 * (the window starts it after its first paint), and keeps them for as long as it lives. Two kinds of work,
 * the first always ahead of the second:
 * - a model a view is about to show for the first time (request): its panel is made on the message thread
 *   once its pictures are here, instead of inflating and decoding them there (300 to 800 ms for an amplifier,
 *   during which the window did not paint);
 * - every amplifier, startDelayMs after start(), so that a later first choice of one finds its panel's
 *   pictures and its row in the model selector in JUCE's image cache. The delay keeps the start, up to its
 *   painted window, within its memory bound (the amplifiers' pictures are about 360 MB decoded, what a
 * session that tried each amplifier holds anyway). Images a panel asks for that the thread has not decoded
 * are decoded where they are asked for, as before.
 *
 * Started and asked from the message thread; the destructor stops the thread (during its wait, or after the
 * picture it is decoding) and waits for it. Answers that had not come by then never come.
 */
class ModelArtPrefetch
{
public:
    ModelArtPrefetch() = default;
    ~ModelArtPrefetch();

    ModelArtPrefetch(const ModelArtPrefetch&) = delete;
    ModelArtPrefetch& operator=(const ModelArtPrefetch&) = delete;

    /** How long after start() the thread begins to decode the amplifiers. */
    static constexpr int startDelayMs = 3000;

    /** Starts the thread; a second call does nothing. */
    void start();
    bool isStarted() const noexcept { return thread.joinable(); }
    /** Whether every amplifier's pictures have been decoded (or the thread was stopped). */
    bool isDone() const noexcept { return done.load(std::memory_order_acquire); }
    /** Whether the model's pictures have been decoded and are kept. Any thread. */
    bool isDecoded(Kavaro::Model::Value model) const noexcept;

    /** Has the model's pictures decoded before anything else the thread has left (the latest request first);
        whenDecoded then runs on the message thread. False, and whenDecoded is not kept, when there is nothing
        to wait for: the thread is not started, or the pictures are decoded already. */
    bool request(Kavaro::Model::Value model, std::function<void()> whenDecoded);

private:
    void run(const Pyravin::String& folder);
    /** Decodes and keeps the pictures of the model's archive; false when the thread was stopped first. */
    bool decode(const Pyravin::String& folder, Kavaro::Model::Value model);

    std::vector<juce::Image> images; // the thread's own
    std::mutex mutex;
    std::condition_variable wake;
    // Under mutex.
    bool stopping = false;
    std::deque<Kavaro::Model::Value> requested;
    std::vector<std::pair<Kavaro::Model::Value, std::function<void()>>> waiting;
    // Set under mutex, read anywhere.
    std::atomic<bool> decoded[Kavaro::Model::numModels] = {};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> done{false};
    std::thread thread;
};
