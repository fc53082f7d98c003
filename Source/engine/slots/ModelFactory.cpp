#include "engine/slots/ModelFactory.h"

#include "models/generation4/jcm800/MarshallJCM800HotModV2.h"

#include <memory>

namespace Kavaro
{

KavaroModule::Builder ModelFactory::getBuilder(Model::Value model) noexcept
{
    switch (model)
    {
    case Model::MarshallJCM800HotModV2:
        return &marshallJCM800HotModV2Builder;
    default:
        return nullptr;
    }
}

KavaroModule::Type::Value ModelFactory::getModuleType(Model::Value model) noexcept
{
    if (model <= Model::MaxonApex)
        return KavaroModule::Type::Stompbox;
    if (model <= Model::MarshallJCM800HotModV2)
        return KavaroModule::Type::Amplifier;
    return KavaroModule::Type::Effect;
}

KavaroModule::Instance* ModelFactory::marshallJCM800HotModV2Builder(const Pyravin::String& name)
{
    auto left = std::make_unique<Pyravin::MarshallJCM800HotModV2>(name, 44100.0f);
    auto right = std::make_unique<Pyravin::MarshallJCM800HotModV2>(name, 44100.0f);
    // The slot's defaults on both, "Circuit Mode" locked and kept out of presets, both reset to the defaults.
    Pyravin::MarshallJCM800HotModV2::configureSlotPair(*left, *right);
    return new KavaroModule::Instance(Model::MarshallJCM800HotModV2, nullptr, std::move(left),
                                      std::move(right));
}

} // namespace Kavaro
