/*
 * Runs one worker thread that takes models from a request queue or, when that is empty and the
 * delay is over, from its list of amplifiers. Decoding happens without the mutex, which guards the
 * queue, the waiting callbacks and the setting of the decoded flags. Finished requests are
 * answered through JUCE's message queue.
 */
#include "graphics/resources/ModelArtPrefetch.h"

#include "engine/application/PluginProperties.h"
#include "graphics/resources/KavaroResourceLoader.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>

using Kavaro::Model;

ModelArtPrefetch::~ModelArtPrefetch()
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex so that the thread cannot check it, miss the change and then sleep
        // through the notification. The atomic stopRequested tells decode the same without
        // locking.
        stopping = true;
    }
    stopRequested.store(true, std::memory_order_release);
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

void ModelArtPrefetch::start()
{
    if (thread.joinable())
        return;
    // The image cache is made here, on the message thread, before the thread adds to it.
    juce::ImageCache::getFromHashCode(0);
    // Read here and copied into the thread's lambda, so the thread does not ask PluginProperties
    // itself.
    const Pyravin::String folder = PluginProperties::getInstance().getBinaryResourcesFolder().getFullPath();
    thread = std::thread([this, folder] { run(folder); });
}

bool ModelArtPrefetch::isDecoded(Model::Value model) const noexcept
{
    const auto id = static_cast<size_t>(model);
    // A negative value turns into a huge size_t and fails the range check like one past the end.
    return id < std::size(decoded) && decoded[id].load(std::memory_order_acquire);
}

bool ModelArtPrefetch::request(Model::Value model, std::function<void()> whenDecoded)
{
    if (!isStarted() || static_cast<size_t>(model) >= std::size(decoded))
        return false;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // Checked under the mutex because run sets the flag and collects the callbacks under it
        // too: a callback is either queued in time to be collected or refused here.
        if (isDecoded(model))
            return false;
        // Moves a repeated request to the front instead of queuing it twice: with B, A queued,
        // asking for A gives A, B. Both callers' callbacks stay in waiting.
        requested.erase(std::remove(requested.begin(), requested.end(), model), requested.end());
        requested.push_front(model);
        waiting.emplace_back(model, std::move(whenDecoded));
    }
    wake.notify_all();
    return true;
}

void ModelArtPrefetch::run(const Pyravin::String& folder)
{
    const auto amplifiersFrom = std::chrono::steady_clock::now() + std::chrono::milliseconds(startDelayMs);
    std::vector<Model::Value> amplifiers;
    for (int id = 0; id < Model::numModels; ++id)
        if (const auto* descriptor = Model::getDescriptor(static_cast<Model::Value>(id));
            descriptor != nullptr && descriptor->fits(Model::Kind::Amplifier))
            amplifiers.push_back(static_cast<Model::Value>(id));
    size_t nextAmplifier = 0;
    for (;;)
    {
        Model::Value model;
        {
            std::unique_lock<std::mutex> lock(mutex);
            const auto asked = [this] { return stopping || !requested.empty(); };
            // Before the deadline only a request or a stop ends this wait. After it the wait
            // returns at once, so the amplifiers follow one another, with requests checked between
            // them.
            if (nextAmplifier < amplifiers.size())
                wake.wait_until(lock, amplifiersFrom, asked);
            else
                wake.wait(lock, asked);
            if (stopping)
                break;
            if (!requested.empty())
            {
                model = requested.front();
                requested.pop_front();
            }
            else
                model = amplifiers[nextAmplifier++];
        }
        // A model asked for while it was being decoded comes up again here and is not decoded
        // twice.
        if (!isDecoded(model) && !decode(folder, model))
            break;
        std::vector<std::function<void()>> answers;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            decoded[static_cast<size_t>(model)].store(true, std::memory_order_release);
            for (auto it = waiting.begin(); it != waiting.end();)
                if (it->first == model)
                {
                    answers.push_back(std::move(it->second));
                    it = waiting.erase(it);
                }
                else
                    ++it;
        }
        // Posted after the lock is released, so the mutex is not held while calling into JUCE.
        for (auto& answer : answers)
            juce::MessageManager::callAsync(std::move(answer));
        if (std::all_of(amplifiers.begin(), amplifiers.end(),
                        [this](Model::Value m) { return isDecoded(m); }))
        {
            // Requests may have decoded the remaining amplifiers already; moving to the end makes
            // the loop sleep until the next request.
            nextAmplifier = amplifiers.size();
            done.store(true, std::memory_order_release);
        }
    }
    done.store(true, std::memory_order_release);
}

bool ModelArtPrefetch::decode(const Pyravin::String& folder, Model::Value model)
{
    auto& loader = KavaroResourceLoader::getInstance();
    const Pyravin::String& archive = Model::getDescriptor(model)->name;
    for (const Pyravin::String& entry : loader.getArchive(folder, archive).getEntryNames())
    {
        if (stopRequested.load(std::memory_order_acquire))
            return false;
        // Holding the image keeps it in JUCE's cache, which drops images nobody else refers to
        // after a while.
        if (juce::Image image = loader.getImage(folder, archive, entry); image.isValid())
            images.push_back(std::move(image));
    }
    return true;
}
