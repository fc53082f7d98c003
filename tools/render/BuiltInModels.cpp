// The models of the product that the render tool and the model benchmark know by name. A new model is one
// line here: its name, whether the chain oversamples it, and how to build it at a given rate. The effects are
// set up as their slot sets them up and run mono in, stereo out.

#include "render/ModelRegistry.h"

#include "models/bossge7/BossGE7.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoro.h"
#include "models/generation4/jcm800/MarshallJCM800HotModV2.h"
#include "models/generation4/vudave/VudaveDuzeder.h"
#include "models/liverkick/AirisEffectsLiverkick.h"
#include "models/marrowindgeq10/MarrowindGEQ10.h"
#include "models/maxonapex/MaxonApex.h"
#include "models/reverb/PlateReverb.h"
#include "pyravin_audio/effects/FilteredPingPongDelayEffect.h"
#include "pyravin_dsp/delays/DelayLine.h"

#include <memory>

namespace Pyravin::Render
{

void registerBuiltInModels(ModelRegistry& registry)
{
    registry.add({"JCM800", true,
                  [](float rate) { return std::make_unique<MarshallJCM800HotModV2>("JCM800", rate); }});
    registry.add({"GE7", false, [](float rate) { return std::make_unique<BossGE7>("GE7", rate); }});
    registry.add(
        {"GEQ10", false, [](float rate) { return std::make_unique<MarrowindGEQ10>("GEQ10", rate); }});
    registry.add({"Liverkick", false,
                  [](float rate) { return std::make_unique<AirisEffectsLiverkick>("Liverkick", rate); }});
    registry.add({"Dado", true, [](float rate) { return std::make_unique<MaxonApex>("Dado", rate); }});
    registry.add(
        {"Digital Reverb", false,
         [](float rate)
         {
             auto reverb = std::make_unique<PlateReverb>("Digital Reverb", rate);
             const float slotValues[][2] = {{6, 0.05f}, {7, 0.65f}, {8, 0.25f}, {10, 0.0f}, {11, 0.5f}};
             for (const auto& [index, value] : slotValues)
                 reverb->setParameterValue(static_cast<int>(index), value);
             reverb->setCurrentParametersAsDefaultValue();
             return reverb;
         },
         true});
    registry.add({"Digital Delay", false,
                  [](float rate)
                  {
                      using Delay = FilteredPingPongDelayEffect<double, DelayLine>;
                      auto delay = std::make_unique<Delay>("Digital Delay", 1.0, 2000.0, rate);
                      const auto linear = [](float start, float end)
                      { return Range<float>{start, end, ScaleType::Linear, 0.0f, 0.0f, true, true}; };
                      delay->setParameterRange(Delay::hpfFrequencyParameter, linear(20.0f, 400.0f));
                      delay->setParameterRange(Delay::lpfFrequencyParameter, linear(800.0f, 22000.0f));
                      delay->setCurrentParametersAsDefaultValue();
                      delay->reloadProgram(); // as a preset load applies the narrower ranges
                      return delay;
                  },
                  true});
    registry.add({"VudaveDuzeder", true,
                  [](float rate) { return std::make_unique<VudaveDuzeder>("Vudave Duzeder", rate); }});
    registry.add({"DidurarivOvizudAvurazoro", true, [](float rate) {
                      return std::make_unique<DidurarivOvizudAvurazoro>("Didurariv Ovizud Avurazoro", rate);
                  }});
}

} // namespace Pyravin::Render
