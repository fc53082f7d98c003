#include "engine/model/ModelRecords.h"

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

#include <iterator>

namespace Kavaro
{

namespace
{
using Processor = ModelRecord::Processor;
using Position = ModelRecord::Position;
using SlotDefault = ModelRecord::SlotDefault;

/** Every slot processor is built at this rate; the chain sets the one it runs at. */
constexpr float buildRate = 44100.0f;

/** A model built as it comes. */
template <typename Model>
std::unique_ptr<Processor> plain(const Pyravin::String& name, Position)
{
    return std::make_unique<Model>(name, buildRate);
}

namespace dodud
{
using A = Pyravin::VudaveDuzeder;
// Channel 2 playing, with the masters at a quarter; channel 1's controls keep the model's defaults.
constexpr SlotDefault slotDefaults[] = {
    {A::statusParameter, 1.0f},     {A::channelParameter, 0.5f},      {A::ch2GainParameter, 0.5f},
    {A::ch2BassParameter, 0.5f},    {A::ch2MidParameter, 0.5f},       {A::ch2TrebleParameter, 0.5f},
    {A::ch2VolumeParameter, 0.5f},  {A::ch2ModeParameter, 1.0f},      {A::ch3GainParameter, 0.5f},
    {A::ch3BassParameter, 0.5f},    {A::ch3MidParameter, 0.5f},       {A::ch3TrebleParameter, 0.5f},
    {A::ch3VolumeParameter, 0.5f},  {A::midCutSwitchParameter, 0.0f}, {A::midCutPotBParameter, 0.0f},
    {A::midCutPotAParameter, 0.5f}, {A::masterSelectParameter, 0.0f}, {A::master1Parameter, 0.25f},
    {A::master2Parameter, 0.25f},   {A::presenceParameter, 0.5f},     {A::deepParameter, 0.5f}};
constexpr int locked[] = {A::circuitModeParameter};
} // namespace dodud

namespace didurariv
{
using A = Pyravin::DidurarivOvizudAvurazoro;
// Both channels on the lead channel, with the masters at a quarter.
constexpr SlotDefault slotDefaults[] = {
    {A::statusParameter, 1.0f},       {A::channelParameter, 1.0f},     {A::boostStatusParameter, 0.0f},
    {A::boostGainParameter, 0.5f},    {A::boostToneParameter, 0.5f},   {A::boostVolumeParameter, 0.5f},
    {A::cleanModeParameter, 1.0f},    {A::cleanGainParameter, 0.5f},   {A::cleanBassParameter, 0.5f},
    {A::cleanMidParameter, 0.5f},     {A::cleanTrebleParameter, 0.5f}, {A::cleanVolumeParameter, 0.5f},
    {A::leadModeParameter, 1.0f},     {A::leadGainParameter, 0.5f},    {A::leadBassParameter, 0.5f},
    {A::leadMidParameter, 0.5f},      {A::leadTrebleParameter, 0.5f},  {A::leadVolumeParameter, 0.5f},
    {A::masterSelectParameter, 0.0f}, {A::master1Parameter, 0.25f},    {A::master2Parameter, 0.25f},
    {A::sharpParameter, 0.5f},        {A::rumbleParameter, 0.5f},      {A::sharpCapParameter, 0.5f}};
constexpr int locked[] = {A::circuitModeParameter};
} // namespace didurariv

namespace jcm
{
using A = Pyravin::MarshallJCM800HotModV2;
constexpr SlotDefault slotDefaults[] = {
    {A::statusParameter, 1.0f},   {A::gainParameter, 0.6f},       {A::bassParameter, 0.5f},
    {A::middleParameter, 0.5f},   {A::trebleParameter, 0.5f},     {A::volumeParameter, 0.25f},
    {A::presenceParameter, 0.5f}, {A::hotModGainParameter, 0.0f}, {A::hotModDeepParameter, 0.0f}};
constexpr int locked[] = {A::circuitModeParameter};
} // namespace jcm

namespace graphicEq
{
/** The mono path gets one equaliser, the stereo paths a wrapper of two that stay equal in their settings. */
std::unique_ptr<Processor> build(const Pyravin::String& name, Position position)
{
    if (position == Position::First)
        return std::make_unique<Pyravin::MarrowindGEQ10>(name, buildRate);
    return std::make_unique<Pyravin::SpecializedAudioProcessorStereoWrapper<double>>(
        new Pyravin::MarrowindGEQ10(name, buildRate), new Pyravin::MarrowindGEQ10(name, buildRate), false);
}
} // namespace graphicEq

namespace delay
{
using Delay = Pyravin::FilteredPingPongDelayEffect<double, Pyravin::DelayLine>;

/** Plain filter ranges (high-pass 20 to 400 Hz, low-pass 800 to 22000 Hz) whose current values become the
    defaults and drive the filters at once. */
std::unique_ptr<Processor> build(const Pyravin::String& name, Position)
{
    auto delay = std::make_unique<Delay>(name, 1.0, 2000.0, buildRate);
    delay->setParameterRange(Delay::hpfFrequencyParameter, Pyravin::Range<float>{20.0f, 400.0f});
    delay->setParameterRange(Delay::lpfFrequencyParameter, Pyravin::Range<float>{800.0f, 22000.0f});
    delay->setCurrentParametersAsDefaultValue();
    // A new range changes no value, only what it means: the filters take the narrower ranges now rather than
    // with the first preset load.
    delay->reloadProgram();
    return delay;
}
constexpr int locked[] = {Delay::modulationTypeParameter};
} // namespace delay

namespace reverb
{
using Reverb = Pyravin::PlateReverb;

/** Early reflections, damping, density, modulation and the plain "Time" range become the current values and
    defaults. */
std::unique_ptr<Processor> build(const Pyravin::String& name, Position)
{
    auto reverb = std::make_unique<Reverb>(name, buildRate);
    reverb->setParameterValue(Reverb::earlyReflectionsParameter, 0.05f);
    reverb->setParameterValue(Reverb::dampingParameter, 0.65f);
    reverb->setParameterValue(Reverb::densityParameter, 0.25f);
    reverb->setParameterValue(Reverb::modulationDepthParameter, 0.0f);
    reverb->setParameterValue(Reverb::modulationRateParameter, 0.5f);
    reverb->setParameterRange(Reverb::timeParameter, Pyravin::Range<float>{0.45f, 0.75f});
    reverb->setCurrentParametersAsDefaultValue();
    return reverb;
}
// The room settings.
constexpr int locked[] = {Reverb::earlyReflectionsParameter, Reverb::dampingParameter,
                          Reverb::densityParameter};
} // namespace reverb

using Kind = Model::Kind;
using LockedOn = ModelRecord::LockedOn;

// clang-format off
constexpr ModelRecord records[] = {
    // model, display name, description (UTF-8), hardware tags, the render tool's earlier name, slot kind,
    // oversampled, stereo output, build, slot defaults, locked parameters, on which processors
    {Model::BossGE7, "Divu Vu R7", "7 band graphic eq", "Boss GE7 GE-7", "GE7", Kind::Stompbox,
     false, false, &plain<Pyravin::BossGE7>},
    {Model::AirisEffectsLiverkick, "Vezidozu Vovizeviz", "Custom clean boost", "Airis Effects", "Liverkick",
     Kind::Stompbox, false, false, &plain<Pyravin::AirisEffectsLiverkick>},
    {Model::MaxonApex, "Zuv Edode Vuviri", "Boutique Japanese classic overdrive", "Maxon Dado 808", "Dado",
     Kind::Stompbox, true, false, &plain<Pyravin::MaxonApex>},
    {Model::VudaveDuzeder, "Dodud-Oridud",
     "This model is based on a Vudave\xC2\xA9 Duzeder\xE2\x84\xA2 amplifier", "", "VudaveDuzeder",
     Kind::Amplifier, true, false, &plain<Pyravin::VudaveDuzeder>, dodud::slotDefaults, dodud::locked,
     LockedOn::Both},
    {Model::DidurarivOvizudAvurazoro, "Didurariv Ovizud Avurazoro",
     "This model is based on a two-channel high-gain amplifier with a built-in overdrive boost", "",
     "DidurarivOvizudAvurazoro", Kind::Amplifier, true, false, &plain<Pyravin::DidurarivOvizudAvurazoro>,
     didurariv::slotDefaults, didurariv::locked, LockedOn::First},
    {Model::MarshallJCM800HotModV2, "Vere Ruzirir",
     "This model is based on a Marshall\xC2\xA9 JCM800\xC2\xAE 2203 amplifier with Legendary Tones\xC2\xA9 "
     "Hot Mod\xE2\x84\xA2 V2",
     "Marshall JCM800", "JCM800", Kind::Amplifier, true, false, &plain<Pyravin::MarshallJCM800HotModV2>,
     jcm::slotDefaults, jcm::locked, LockedOn::Both},
    {Model::MarrowindGEQ10, "Graphic Eq", "10 band graphic eq", "MXR M108 M-108", "GEQ10", Kind::Effect,
     false, false, &graphicEq::build},
    {Model::DigitalDelay, "Digital Delay", "Stereo Delay with filters and modulation", "", nullptr,
     Kind::Effect, false, true, &delay::build, {}, delay::locked},
    {Model::DigitalReverb, "Digital Reverb", "Stereo Reverb with filters and modulation", "", nullptr,
     Kind::Effect, false, true, &reverb::build, {}, reverb::locked},
};
// clang-format on

static_assert(ModelRecords::isOneRowPerModel(records), "one record per model, record i model i's");
} // namespace

std::span<const ModelRecord> ModelRecords::all() noexcept
{
    return records;
}

const ModelRecord* ModelRecords::find(Model::Value model) noexcept
{
    const auto id = static_cast<uint32_t>(model);
    return id < std::size(records) ? &records[id] : nullptr;
}

} // namespace Kavaro
