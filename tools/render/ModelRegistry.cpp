/*
 * Keeps the models in a list and finds them by name or alias without regard to case. Adding uses
 * the same lookup, so a name a stored entry already answers to is refused.
 */
#include "render/ModelRegistry.h"

#include "pyravin_audio/processors/AudioProcessor.h"

#include <algorithm>
#include <cctype>

namespace Pyravin::Render
{

namespace
{
bool sameName(std::string_view a, std::string_view b) noexcept
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) {
                                                  return std::tolower(static_cast<unsigned char>(x)) ==
                                                         std::tolower(static_cast<unsigned char>(y));
                                              });
}
} // namespace

bool ModelRegistry::add(Entry entry)
{
    if (entry.name.empty() || !entry.create || find(entry.name) != nullptr)
        return false;
    // All aliases are checked before anything is stored, so a clash on the last one still leaves
    // the registry unchanged.
    for (const std::string& alias : entry.aliases)
        if (find(alias) != nullptr)
            return false;
    entries.push_back(std::move(entry));
    return true;
}

const ModelRegistry::Entry* ModelRegistry::find(std::string_view name) const
{
    // The result points into the vector, so a later add can invalidate it.
    for (const auto& entry : entries)
        if (sameName(entry.name, name) ||
            std::any_of(entry.aliases.begin(), entry.aliases.end(),
                        [name](const std::string& alias) { return sameName(alias, name); }))
            return &entry;
    return nullptr;
}

const ModelRegistry& ModelRegistry::getBuiltIn()
{
    // Const once filled, so pointers to its entries stay valid.
    static const ModelRegistry registry = []
    {
        ModelRegistry built;
        registerBuiltInModels(built);
        return built;
    }();
    return registry;
}

} // namespace Pyravin::Render
