// The models of the product that the render tool and the model benchmark know by name, one per model record:
// the name the program shows for it, and the tool's earlier name (the record's command-line name) as an
// alias. Each plays as the first processor of a slot holding it: built and voiced by the slot's own voicing
// (its values, defaults, ranges and locks), oversampled when the model catalogue says the chain oversamples
// it.

#include "render/ModelRegistry.h"

#include "engine/model/KavaroModel.h"
#include "engine/model/ModelRecords.h"
#include "engine/slots/ModelVoicing.h"

#include <map>
#include <memory>
#include <string>

namespace Pyravin::Render
{

namespace
{
/** What the parameters a model does not register do (the panel's controls of them), by the model's name. */
std::map<int, std::string> unregisteredParameterNamesOf(const std::string& model)
{
    if (model == "Dodud-Oridud")
        return {{17, "Mid Cut"}, {18, "Mid Cut Depth"}, {19, "Mid Cut Level"}};
    if (model == "Didurariv Ovizud Avurazoro")
        return {{12, "Lead Mode"}};
    return {};
}
} // namespace

void registerBuiltInModels(ModelRegistry& registry)
{
    for (const Kavaro::ModelRecord& record : Kavaro::ModelRecords::all())
    {
        const Kavaro::Model::Descriptor& descriptor = *Kavaro::Model::getDescriptor(record.model);
        registry.add({descriptor.name.toStdString(), descriptor.oversampled,
                      [model = record.model, name = descriptor.name](float rate)
                      {
                          // Built as the slot builds it; the chain then sets the rate it runs at.
                          std::unique_ptr<AudioProcessor> processor = Kavaro::ModelVoicing::makeProcessor(
                              model, name, Kavaro::ModelVoicing::Position::First);
                          processor->setSampleRate(rate);
                          return processor;
                      },
                      record.stereoOutput,
                      record.commandLineName != nullptr ? std::vector<std::string>{record.commandLineName}
                                                        : std::vector<std::string>{},
                      unregisteredParameterNamesOf(descriptor.name.toStdString())});
    }
}

} // namespace Pyravin::Render
