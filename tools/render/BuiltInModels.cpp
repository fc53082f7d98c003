// The models of the product that the render tool and the model benchmark know by name. A new model is one
// line here: its name, whether the chain oversamples it, and how to build it at a given rate.

#include "render/ModelRegistry.h"

#include "models/generation4/didurariv/DidurarivOvizudAvurazoro.h"
#include "models/generation4/jcm800/MarshallJCM800HotModV2.h"

#include <memory>

namespace Pyravin::Render
{

void registerBuiltInModels(ModelRegistry& registry)
{
    registry.add({"JCM800", true,
                  [](float rate) { return std::make_unique<MarshallJCM800HotModV2>("JCM800", rate); }});
    registry.add({"DidurarivOvizudAvurazoro", true, [](float rate) {
                      return std::make_unique<DidurarivOvizudAvurazoro>("Didurariv Ovizud Avurazoro", rate);
                  }});
}

} // namespace Pyravin::Render
