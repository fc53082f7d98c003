// The models of the product that the render tool and the model benchmark know by name. A new model is one
// line here: its name, whether the chain oversamples it, and how to build it at a given rate.

#include "render/ModelRegistry.h"

#include "models/bossge7/BossGE7.h"
#include "models/generation4/jcm800/MarshallJCM800HotModV2.h"
#include "models/liverkick/AirisEffectsLiverkick.h"
#include "models/marrowindgeq10/MarrowindGEQ10.h"
#include "models/maxonapex/MaxonApex.h"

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
}

} // namespace Pyravin::Render
