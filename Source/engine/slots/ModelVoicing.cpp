#include "engine/slots/ModelVoicing.h"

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
using Processor = ModelVoicing::Processor;
using Position = ModelVoicing::Position;

/** Every slot processor is built at this rate; the chain sets the one it runs at. */
constexpr float buildRate = 44100.0f;

constexpr uint64_t hiddenAndLocked =
    Pyravin::ParametricComponent::Flags::NotSaved | Pyravin::ParametricComponent::Flags::Locked;

/** A model the slot takes as it comes. */
template <typename Model>
std::unique_ptr<Processor> plain(const Pyravin::String& name, Position)
{
    return std::make_unique<Model>(name, buildRate);
}

/** The slot's defaults, "Circuit Mode" locked and kept out of presets, the processor reset to the defaults.
 */
template <typename Amplifier>
std::unique_ptr<Processor> slotAmplifier(const Pyravin::String& name, Position)
{
    auto amplifier = std::make_unique<Amplifier>(name, buildRate);
    Amplifier::configureSlotProcessor(*amplifier);
    return amplifier;
}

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

/** "Circuit Mode" kept out of presets and locked on the first processor; the slot defaults, which the
    processor then starts from. */
std::unique_ptr<Processor> didurarivOvizudAvurazoro(const Pyravin::String& name, Position position)
{
    using Amplifier = Pyravin::DidurarivOvizudAvurazoro;
    auto amplifier = std::make_unique<Amplifier>(name, buildRate);
    if (position == Position::First)
        amplifier->setParameterFlags(Amplifier::circuitModeParameter, hiddenAndLocked);
    for (const DefaultValue& entry : didurarivDefaults)
        amplifier->setParameterDefaultValue(entry.index, entry.value);
    amplifier->resetToPrototypeProgram();
    return amplifier;
}

/** The mono path gets one equaliser, the stereo paths a wrapper of two that stay equal in their settings. */
std::unique_ptr<Processor> marrowindGeq10(const Pyravin::String& name, Position position)
{
    if (position == Position::First)
        return std::make_unique<Pyravin::MarrowindGEQ10>(name, buildRate);
    return std::make_unique<Pyravin::SpecializedAudioProcessorStereoWrapper<double>>(
        new Pyravin::MarrowindGEQ10(name, buildRate), new Pyravin::MarrowindGEQ10(name, buildRate), false);
}

/** Plain filter ranges (high-pass 20 to 400 Hz, low-pass 800 to 22000 Hz) whose current values become the
    defaults and drive the filters at once; "Modulation Type" kept out of presets and locked on the first
    processor. */
std::unique_ptr<Processor> digitalDelay(const Pyravin::String& name, Position position)
{
    using Delay = Pyravin::FilteredPingPongDelayEffect<double, Pyravin::DelayLine>;
    auto delay = std::make_unique<Delay>(name, 1.0, 2000.0, buildRate);
    delay->setParameterRange(Delay::hpfFrequencyParameter, Pyravin::Range<float>{20.0f, 400.0f});
    delay->setParameterRange(Delay::lpfFrequencyParameter, Pyravin::Range<float>{800.0f, 22000.0f});
    delay->setCurrentParametersAsDefaultValue();
    // A new range changes no value, only what it means: the filters take the narrower ranges now rather than
    // with the first preset load.
    delay->reloadProgram();
    if (position == Position::First)
        delay->setParameterFlags(Delay::modulationTypeParameter, hiddenAndLocked);
    return delay;
}

/** Early reflections, damping, density, modulation and the plain "Time" range become the current values and
    defaults; the first processor keeps the three room settings out of presets and locked. */
std::unique_ptr<Processor> digitalReverb(const Pyravin::String& name, Position position)
{
    using Reverb = Pyravin::PlateReverb;
    auto reverb = std::make_unique<Reverb>(name, buildRate);
    reverb->setParameterValue(Reverb::earlyReflectionsParameter, 0.05f);
    reverb->setParameterValue(Reverb::dampingParameter, 0.65f);
    reverb->setParameterValue(Reverb::densityParameter, 0.25f);
    reverb->setParameterValue(Reverb::modulationDepthParameter, 0.0f);
    reverb->setParameterValue(Reverb::modulationRateParameter, 0.5f);
    reverb->setParameterRange(Reverb::timeParameter, Pyravin::Range<float>{0.45f, 0.75f});
    reverb->setCurrentParametersAsDefaultValue();
    if (position == Position::First)
        for (int parameter :
             {Reverb::earlyReflectionsParameter, Reverb::dampingParameter, Reverb::densityParameter})
            reverb->setParameterFlags(parameter, hiddenAndLocked);
    return reverb;
}

struct Voicing
{
    Model::Value model;
    std::unique_ptr<Processor> (*make)(const Pyravin::String& name, Position position);
};

constexpr Voicing voicings[] = {
    {Model::BossGE7, &plain<Pyravin::BossGE7>},
    {Model::AirisEffectsLiverkick, &plain<Pyravin::AirisEffectsLiverkick>},
    {Model::MaxonApex, &plain<Pyravin::MaxonApex>},
    {Model::VudaveDuzeder, &slotAmplifier<Pyravin::VudaveDuzeder>},
    {Model::DidurarivOvizudAvurazoro, &didurarivOvizudAvurazoro},
    {Model::MarshallJCM800HotModV2, &slotAmplifier<Pyravin::MarshallJCM800HotModV2>},
    {Model::MarrowindGEQ10, &marrowindGeq10},
    {Model::DigitalDelay, &digitalDelay},
    {Model::DigitalReverb, &digitalReverb},
};
static_assert(std::size(voicings) == Model::numModels, "one voicing per model of the catalogue");
} // namespace

std::unique_ptr<Processor> ModelVoicing::makeProcessor(Model::Value model, const Pyravin::String& name,
                                                       Position position)
{
    for (const Voicing& voicing : voicings)
        if (voicing.model == model)
            return voicing.make(name, position);
    return nullptr;
}

} // namespace Kavaro
