#include "graphics/resources/ModelArtPrefetch.h"

#include "engine/application/PluginProperties.h"
#include "engine/model/KavaroModel.h"
#include "graphics/resources/KavaroResourceLoader.h"

ModelArtPrefetch::~ModelArtPrefetch()
{
    stopping.store(true, std::memory_order_release);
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
    std::vector<Model::Value> models;
    for (const uint64_t kind : {Model::Kind::Amplifier, Model::Kind::Stompbox, Model::Kind::Effect})
        for (int id = 0; id < Model::numModels; ++id)
            if (const auto* descriptor = Model::getDescriptor(static_cast<Model::Value>(id));
                descriptor != nullptr && descriptor->fits(kind))
                models.push_back(static_cast<Model::Value>(id));
    auto& loader = KavaroResourceLoader::getInstance();
    for (const Model::Value model : models)
    {
        const Pyravin::String& archive = Model::getDescriptor(model)->name;
        for (const Pyravin::String& entry : loader.getArchive(folder, archive).getEntryNames())
        {
            if (stopping.load(std::memory_order_acquire))
                break;
            if (juce::Image image = loader.getImage(folder, archive, entry); image.isValid())
                images.push_back(std::move(image));
        }
    }
    done.store(true, std::memory_order_release);
}
