#include "engine/slots/ModelFactory.h"

#include "models/bossge7/BossGE7.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoro.h"
#include "models/generation4/jcm800/MarshallJCM800HotModV2.h"
#include "models/generation4/vudave/VudaveDuzeder.h"
#include "models/liverkick/AirisEffectsLiverkick.h"
#include "models/marrowindgeq10/MarrowindGEQ10.h"
#include "models/maxonapex/MaxonApex.h"
#include "models/reverb/PlateReverb.h"
#include "pyravin_audio/effects/FilteredPingPongDelayEffect.h"
#include "pyravin_audio/graph/SpecializedAudioProcessorStereoWrapper.h"
#include "pyravin_dsp/delays/DelayLine.h"

#include <atomic>
#include <memory>

namespace Kavaro
{

namespace
{
std::atomic<ModelFactory::EditorMaker> editorMaker{nullptr};

std::unique_ptr<KavaroModuleEditorHandle> makeEditor(Model::Value model)
{
    const ModelFactory::EditorMaker maker = editorMaker.load();
    return maker != nullptr ? maker(model) : nullptr;
}
} // namespace

void ModelFactory::setEditorMaker(EditorMaker maker) noexcept
{
    editorMaker.store(maker);
}

ModelFactory::EditorMaker ModelFactory::getEditorMaker() noexcept
{
    return editorMaker.load();
}

KavaroModule::Builder ModelFactory::getBuilder(Model::Value model) noexcept
{
    switch (model)
    {
    case Model::BossGE7:
        return &bossGe7Builder;
    case Model::AirisEffectsLiverkick:
        return &airisEffectsLiverkickBuilder;
    case Model::MaxonApex:
        return &maxonApexBuilder;
    case Model::VudaveDuzeder:
        return &vudaveDuzederBuilder;
    case Model::DidurarivOvizudAvurazoro:
        return &didurarivOvizudAvurazoroBuilder;
    case Model::MarshallJCM800HotModV2:
        return &marshallJCM800HotModV2Builder;
    case Model::MarrowindGEQ10:
        return &marrowindGeq10Builder;
    case Model::DigitalDelay:
        return &digitalDelayBuilder;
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

namespace
{
template <typename Model>
KavaroModule::Instance* pairOf(Kavaro::Model::Value model, const Pyravin::String& name)
{
    auto editor = makeEditor(model);
    auto first = std::make_unique<Model>(name, 44100.0f);
    auto second = std::make_unique<Model>(name, 44100.0f);
    return new KavaroModule::Instance(model, std::move(editor), std::move(first), std::move(second));
}

constexpr uint64_t hiddenAndLocked =
    Pyravin::ParametricComponent::Flags::NotSaved | Pyravin::ParametricComponent::Flags::Locked;

// The Didurariv Ovizud Avurazoro slot defaults (index, value): both channels on the lead channel with the
// masters at a quarter.
struct DefaultValue
{
    int index;
    float value;
};
constexpr DefaultValue didurarivDefaults[] = {
    {0, 1.0f},  {1, 1.0f},  {2, 0.0f},  {3, 0.5f},   {4, 0.5f},   {5, 0.5f},  {6, 1.0f},  {7, 0.5f},
    {8, 0.5f},  {9, 0.5f},  {10, 0.5f}, {11, 0.5f},  {12, 1.0f},  {13, 0.5f}, {14, 0.5f}, {15, 0.5f},
    {16, 0.5f}, {17, 0.5f}, {18, 0.0f}, {19, 0.25f}, {20, 0.25f}, {21, 0.5f}, {22, 0.5f}, {23, 0.5f},
};
} // namespace

KavaroModule::Instance* ModelFactory::bossGe7Builder(const Pyravin::String& name)
{
    return pairOf<Pyravin::BossGE7>(Model::BossGE7, name);
}

KavaroModule::Instance* ModelFactory::airisEffectsLiverkickBuilder(const Pyravin::String& name)
{
    return pairOf<Pyravin::AirisEffectsLiverkick>(Model::AirisEffectsLiverkick, name);
}

KavaroModule::Instance* ModelFactory::maxonApexBuilder(const Pyravin::String& name)
{
    return pairOf<Pyravin::MaxonApex>(Model::MaxonApex, name);
}

KavaroModule::Instance* ModelFactory::vudaveDuzederBuilder(const Pyravin::String& name)
{
    auto editor = makeEditor(Model::VudaveDuzeder);
    auto left = std::make_unique<Pyravin::VudaveDuzeder>(name, 44100.0f);
    auto right = std::make_unique<Pyravin::VudaveDuzeder>(name, 44100.0f);
    // The slot's defaults on both, "Circuit Mode" locked and kept out of presets, both reset to the defaults.
    Pyravin::VudaveDuzeder::configureSlotPair(*left, *right);
    return new KavaroModule::Instance(Model::VudaveDuzeder, std::move(editor), std::move(left),
                                      std::move(right));
}

KavaroModule::Instance* ModelFactory::didurarivOvizudAvurazoroBuilder(const Pyravin::String& name)
{
    auto editor = makeEditor(Model::DidurarivOvizudAvurazoro);
    using Amplifier = Pyravin::DidurarivOvizudAvurazoro;
    auto first = std::make_unique<Amplifier>(name, 44100.0f);
    auto second = std::make_unique<Amplifier>(name, 44100.0f);
    // "Circuit Mode" kept out of presets and locked on the reference processor; the slot defaults on both,
    // which then start from them.
    first->setParameterFlags(Amplifier::circuitModeParameter, hiddenAndLocked);
    for (Amplifier* amplifier : {first.get(), second.get()})
        for (const DefaultValue& entry : didurarivDefaults)
            amplifier->setParameterDefaultValue(entry.index, entry.value);
    first->resetToPrototypeProgram();
    second->resetToPrototypeProgram();
    return new KavaroModule::Instance(Model::DidurarivOvizudAvurazoro, std::move(editor), std::move(first),
                                      std::move(second));
}

KavaroModule::Instance* ModelFactory::marrowindGeq10Builder(const Pyravin::String& name)
{
    auto editor = makeEditor(Model::MarrowindGEQ10);
    // The mono path gets one equaliser, the stereo paths a wrapper of two that stay equal in their settings.
    auto stereo = std::make_unique<Pyravin::SpecializedAudioProcessorStereoWrapper<double>>(
        new Pyravin::MarrowindGEQ10(name, 44100.0f), new Pyravin::MarrowindGEQ10(name, 44100.0f), false);
    return new KavaroModule::Instance(Model::MarrowindGEQ10, std::move(editor),
                                      std::make_unique<Pyravin::MarrowindGEQ10>(name, 44100.0f),
                                      std::move(stereo));
}

KavaroModule::Instance* ModelFactory::digitalDelayBuilder(const Pyravin::String& name)
{
    auto editor = makeEditor(Model::DigitalDelay);
    using Delay = Pyravin::FilteredPingPongDelayEffect<double, Pyravin::DelayLine>;
    auto first = std::make_unique<Delay>(name, 1.0, 2000.0, 44100.0f);
    auto second = std::make_unique<Delay>(name, 1.0, 2000.0, 44100.0f);
    // Plain filter ranges for the slot: high-pass 20 to 400 Hz, low-pass 800 to 22000 Hz.
    for (Delay* delay : {first.get(), second.get()})
    {
        delay->setParameterRange(Delay::hpfFrequencyParameter, Pyravin::Range<float>{20.0f, 400.0f});
        delay->setParameterRange(Delay::lpfFrequencyParameter, Pyravin::Range<float>{800.0f, 22000.0f});
        delay->setCurrentParametersAsDefaultValue();
    }
    first->setParameterFlags(Delay::modulationTypeParameter, hiddenAndLocked);
    return new KavaroModule::Instance(Model::DigitalDelay, std::move(editor), std::move(first),
                                      std::move(second));
}

KavaroModule::Instance* ModelFactory::digitalReverbBuilder(const Pyravin::String& name)
{
    auto editor = makeEditor(Model::DigitalReverb);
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
        first->setParameterFlags(parameter, hiddenAndLocked);
    return new KavaroModule::Instance(Model::DigitalReverb, std::move(editor), std::move(first),
                                      std::move(second));
}

KavaroModule::Instance* ModelFactory::marshallJCM800HotModV2Builder(const Pyravin::String& name)
{
    auto editor = makeEditor(Model::MarshallJCM800HotModV2);
    auto left = std::make_unique<Pyravin::MarshallJCM800HotModV2>(name, 44100.0f);
    auto right = std::make_unique<Pyravin::MarshallJCM800HotModV2>(name, 44100.0f);
    // The slot's defaults on both, "Circuit Mode" locked and kept out of presets, both reset to the defaults.
    Pyravin::MarshallJCM800HotModV2::configureSlotPair(*left, *right);
    return new KavaroModule::Instance(Model::MarshallJCM800HotModV2, std::move(editor), std::move(left),
                                      std::move(right));
}

} // namespace Kavaro
