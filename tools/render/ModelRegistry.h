#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Pyravin
{
class AudioProcessor;
}

namespace Pyravin::Render
{

/** The models the render tool and the model benchmark can run, by name. A model is any mono processor of the
    framework (or, for a stereo-output entry, a processor with two outputs); its parameters, when it has any,
   are found through its programmable-component side. */
class ModelRegistry
{
public:
    struct Entry
    {
        /** The name given on the command line; matched without regard to case. */
        std::string name;
        /** True for a model the chain runs inside the oversampler (at four times 44.1 kHz or more). */
        bool oversampled = true;
        /** A new instance at the given rate. */
        std::function<std::unique_ptr<AudioProcessor>(float sampleRate)> create;
        /** True for an effect the chain runs mono in, stereo out (routing MonoToStereo). */
        bool stereoOutput = false;
        /** Other names the command line takes for the model (names the tool used before). */
        std::vector<std::string> aliases = {};
        /** Names, by index, of the parameters the model leaves unregistered: they are stored under the
            placeholder name "Parameter " and the index, which says nothing of what they do. --parameters
            lists these names and --set takes them as well as the stored one. */
        std::map<int, std::string> unregisteredParameterNames = {};
    };

    /** False, and nothing added, when the name is empty, it or an alias is taken already or create is
        empty. */
    bool add(Entry entry);

    /** Nullptr when no model has that name or alias. */
    const Entry* find(std::string_view name) const;

    const std::vector<Entry>& getEntries() const noexcept { return entries; }

    /** The models built into the tool (registerBuiltInModels), created on first use. */
    static const ModelRegistry& getBuiltIn();

private:
    std::vector<Entry> entries;
};

/** Adds every amplifier and effect model of the product to the registry. */
void registerBuiltInModels(ModelRegistry& registry);

} // namespace Pyravin::Render
