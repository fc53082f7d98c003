/*
 * Builds one immutable descriptor per model record and looks them up by id, exact display name or
 * tag. Name lookups go through getDescriptor, whose first call builds the list; find walks it in
 * id order and fromName adds a fallback. An id is an index into that list, so record order must
 * match Model::Value.
 */
#include "engine/model/KavaroModel.h"

#include "engine/model/ModelRecords.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace Kavaro
{

namespace
{
std::string lowerCase(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // UTF-8 bytes can give as plain char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}
} // namespace

Model::Descriptor::Descriptor(const Pyravin::String& name, const Pyravin::String& description,
                              const Pyravin::String& tags, uint64_t kinds, bool oversampled, bool enabled)
    : name(name), description(description), tags(tags), kinds(kinds), oversampled(oversampled),
      enabled(enabled)
{
}

bool Model::Descriptor::hasTag(const Pyravin::String& query) const
{
    // A null query becomes empty and so matches; " ge-7 " becomes "ge-7" and is found in "Boss GE7
    // GE-7".
    const std::string needle = lowerCase(trimmed(query.isNull() ? std::string() : query.toStdString()));
    if (needle.empty())
        return true;
    const std::string haystack = lowerCase(tags.isNull() ? std::string() : tags.toStdString());
    return haystack.find(needle) != std::string::npos;
}

const Model::Descriptor* Model::getDescriptor(Value id)
{
    // Built together on the first request, thread-safely, and kept until exit.
    static const std::vector<Descriptor> descriptors = []
    {
        std::vector<Descriptor> built;
        built.reserve(ModelRecords::all().size());
        for (const ModelRecord& record : ModelRecords::all())
            built.emplace_back(record.name, record.description, record.tags, record.kind, record.oversampled,
                               true);
        return built;
    }();
    // As unsigned, an id of -1 becomes 4294967295, so one upper bound check rejects negatives too.
    const auto index = static_cast<uint32_t>(id);
    return index < descriptors.size() ? &descriptors[index] : nullptr;
}

bool Model::find(const Pyravin::String& text, Value& model)
{
    // The dereference needs a descriptor for every id below numModels.
    for (int id = 0; id < numModels; ++id)
        if (getDescriptor(static_cast<Value>(id))->name.equals(text))
        {
            model = static_cast<Value>(id);
            return true;
        }
    return false;
}

Model::Value Model::fromName(const Pyravin::String& text)
{
    // find writes model only on a match, so this value survives an unknown name.
    Value model = BossGE7;
    find(text, model);
    return model;
}

} // namespace Kavaro
