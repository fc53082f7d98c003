#include "engine/model/KavaroModel.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace Kavaro
{

namespace
{
std::string lowerCase(std::string text)
{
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

struct Row
{
    const char* name;
    const char* description;
    const char* tags;
    uint64_t kinds;
    bool oversampled;
};

// name, description (UTF-8), hardware tags, slot kind, runs oversampled
constexpr Row rows[Model::numModels] = {
    {"Divu Vu R7", "7 band graphic eq", "Boss GE7 GE-7", Model::Kind::Stompbox, false},
    {"Vezidozu Vovizeviz", "Custom clean boost", "Airis Effects", Model::Kind::Stompbox, false},
    {"Zuv Edode Vuviri", "Boutique Japanese classic overdrive", "Maxon Dado 808", Model::Kind::Stompbox,
     true},
    {"Dodud-Oridud", "This model is based on a Vudave\xC2\xA9 Duzeder\xE2\x84\xA2 amplifier", "",
     Model::Kind::Amplifier, true},
    {"Didurariv Ovizud Avurazoro",
     "This model is based on a two-channel high-gain amplifier with a built-in overdrive boost", "",
     Model::Kind::Amplifier, true},
    {"Vere Ruzirir",
     "This model is based on a Marshall\xC2\xA9 JCM800\xC2\xAE 2203 amplifier with Legendary Tones\xC2\xA9 "
     "Hot Mod\xE2\x84\xA2 V2",
     "Marshall JCM800", Model::Kind::Amplifier, true},
    {"Graphic Eq", "10 band graphic eq", "MXR M108 M-108", Model::Kind::Effect, false},
    {"Digital Delay", "Stereo Delay with filters and modulation", "", Model::Kind::Effect, false},
    {"Digital Reverb", "Stereo Reverb with filters and modulation", "", Model::Kind::Effect, false},
};

template <int Id>
const Model::Descriptor& descriptorOf()
{
    // One function-local static per model: built once, thread-safely, on its first request.
    static const Model::Descriptor descriptor(rows[Id].name, rows[Id].description, rows[Id].tags,
                                              rows[Id].kinds, rows[Id].oversampled, true);
    return descriptor;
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
    const std::string needle = lowerCase(trimmed(query.isNull() ? std::string() : query.toStdString()));
    if (needle.empty())
        return true;
    const std::string haystack = lowerCase(tags.isNull() ? std::string() : tags.toStdString());
    return haystack.find(needle) != std::string::npos;
}

const Model::Descriptor* Model::getDescriptor(Value id)
{
    switch (static_cast<uint32_t>(id))
    {
    case 0:
        return &descriptorOf<0>();
    case 1:
        return &descriptorOf<1>();
    case 2:
        return &descriptorOf<2>();
    case 3:
        return &descriptorOf<3>();
    case 4:
        return &descriptorOf<4>();
    case 5:
        return &descriptorOf<5>();
    case 6:
        return &descriptorOf<6>();
    case 7:
        return &descriptorOf<7>();
    case 8:
        return &descriptorOf<8>();
    default:
        return nullptr;
    }
}

bool Model::find(const Pyravin::String& text, Value& model)
{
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
    Value model = BossGE7;
    find(text, model);
    return model;
}

} // namespace Kavaro
