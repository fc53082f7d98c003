// The models of the product that the render tool and the model benchmark know by name. A new model is one
// line here: its name, whether the chain oversamples it, and how to build it at a given rate.

#include "render/ModelRegistry.h"

#include "pyravin_audio/processors/AudioProcessor.h"

namespace Pyravin::Render
{

void registerBuiltInModels(ModelRegistry& registry)
{
    (void) registry;
}

} // namespace Pyravin::Render
