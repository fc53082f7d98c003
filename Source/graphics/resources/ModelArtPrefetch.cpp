#include "graphics/resources/ModelArtPrefetch.h"

#include "engine/application/PluginProperties.h"
#include "engine/model/KavaroModel.h"
#include "graphics/resources/KavaroResourceLoader.h"

#include <chrono>

ModelArtPrefetch::~ModelArtPrefetch()
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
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
    const Pyravin::String folder = PluginProperties::getInstance().getBinaryResourcesFolder().getFullPath();
    thread = std::thread([this, folder] { run(folder); });
}

void ModelArtPrefetch::run(const Pyravin::String& folder)
{
    using Kavaro::Model;
    {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait_for(lock, std::chrono::milliseconds(startDelayMs), [this] { return stopping; });
    }
    std::vector<Model::Value> models;
    for (int id = 0; id < Model::numModels; ++id)
        if (const auto* descriptor = Model::getDescriptor(static_cast<Model::Value>(id));
            descriptor != nullptr && descriptor->fits(Model::Kind::Amplifier))
            models.push_back(static_cast<Model::Value>(id));
    auto& loader = KavaroResourceLoader::getInstance();
    for (const Model::Value model : models)
    {
        const Pyravin::String& archive = Model::getDescriptor(model)->name;
        for (const Pyravin::String& entry : loader.getArchive(folder, archive).getEntryNames())
        {
            if (stopRequested.load(std::memory_order_acquire))
                break;
            if (juce::Image image = loader.getImage(folder, archive, entry); image.isValid())
                images.push_back(std::move(image));
        }
    }
    done.store(true, std::memory_order_release);
}
