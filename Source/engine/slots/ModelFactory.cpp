#include "engine/slots/ModelFactory.h"

#include "models/bossge7/BossGE7.h"
#include "models/generation4/jcm800/MarshallJCM800HotModV2.h"
#include "models/reverb/PlateReverb.h"

#include <memory>

namespace Kavaro
{

KavaroModule::Builder ModelFactory::getBuilder(Model::Value model) noexcept
{
    switch (model)
    {
    case Model::BossGE7:
        return &bossGe7Builder;
    case Model::MarshallJCM800HotModV2:
        return &marshallJCM800HotModV2Builder;
    case Model::DigitalReverb:
        return &digitalReverbBuilder;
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

KavaroModule::Instance* ModelFactory::bossGe7Builder(const Pyravin::String& name)
{
    return new KavaroModule::Instance(Model::BossGE7, nullptr,
                                      std::make_unique<Pyravin::BossGE7>(name, 44100.0f),
                                      std::make_unique<Pyravin::BossGE7>(name, 44100.0f));
}

KavaroModule::Instance* ModelFactory::digitalReverbBuilder(const Pyravin::String& name)
{
    using Reverb = Pyravin::PlateReverb;
    auto first = std::make_unique<Reverb>(name, 44100.0f);
    auto second = std::make_unique<Reverb>(name, 44100.0f);
    // The slot's voicing: early reflections, damping, density, modulation and the plain "Time" range become
    // the current values and defaults; the first processor keeps the three room settings out of presets and
    // locked.
    for (Reverb* reverb : {first.get(), second.get()})
    {
        reverb->setParameterValue(Reverb::earlyReflectionsParameter, 0.05f);
        reverb->setParameterValue(Reverb::dampingParameter, 0.65f);
        reverb->setParameterValue(Reverb::densityParameter, 0.25f);
        reverb->setParameterValue(Reverb::modulationDepthParameter, 0.0f);
        reverb->setParameterValue(Reverb::modulationRateParameter, 0.5f);
        reverb->setParameterRange(Reverb::timeParameter, Pyravin::Range<float>{0.45f, 0.75f});
    }
    first->setCurrentParametersAsDefaultValue();
    second->setCurrentParametersAsDefaultValue();
    for (int parameter :
         {Reverb::earlyReflectionsParameter, Reverb::dampingParameter, Reverb::densityParameter})
        first->setParameterFlags(parameter, Pyravin::ParametricComponent::Flags::NotSaved |
                                                Pyravin::ParametricComponent::Flags::Locked);
    return new KavaroModule::Instance(Model::DigitalReverb, nullptr, std::move(first), std::move(second));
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
