// The models of the product that the render tool and the model benchmark know by name: the name the program
// shows for it, and the tool's earlier name as an alias. Each plays as the
// first processor of a slot holding it: built and voiced by the slot's own voicing (its values, defaults,
// ranges and locks), oversampled when the model catalogue says the chain oversamples it. A new model is one
// line here.

#include "render/ModelRegistry.h"

#include "engine/model/KavaroModel.h"
#include "engine/slots/ModelVoicing.h"

#include <memory>

namespace Pyravin::Render
{

namespace
{
using Kavaro::Model;

struct BuiltIn
{
    /** The tool's earlier name, still taken on the command line (null: it was the model's own name). */
    const char* alias;
    Model::Value model;
    /** The effects the chain runs mono in, stereo out. */
    bool stereoOutput;
};

constexpr BuiltIn builtIns[] = {
    {"JCM800", Model::MarshallJCM800HotModV2, false},
    {"GE7", Model::BossGE7, false},
    {"GEQ10", Model::MarrowindGEQ10, false},
    {"Liverkick", Model::AirisEffectsLiverkick, false},
    {"Dado", Model::MaxonApex, false},
    {nullptr, Model::DigitalReverb, true},
    {nullptr, Model::DigitalDelay, true},
    {"VudaveDuzeder", Model::VudaveDuzeder, false},
    {"DidurarivOvizudAvurazoro", Model::DidurarivOvizudAvurazoro, false},
};
} // namespace

void registerBuiltInModels(ModelRegistry& registry)
{
    for (const BuiltIn& builtIn : builtIns)
    {
        const Model::Descriptor& descriptor = *Model::getDescriptor(builtIn.model);
        registry.add({descriptor.name.toStdString(), descriptor.oversampled,
                      [model = builtIn.model, name = descriptor.name](float rate)
                      {
                          // Built as the slot builds it; the chain then sets the rate it runs at.
                          std::unique_ptr<AudioProcessor> processor = Kavaro::ModelVoicing::makeProcessor(
                              model, name, Kavaro::ModelVoicing::Position::First);
                          processor->setSampleRate(rate);
                          return processor;
                      },
                      builtIn.stereoOutput,
                      builtIn.alias != nullptr ? std::vector<std::string>{builtIn.alias}
                                               : std::vector<std::string>{}});
    }
}

} // namespace Pyravin::Render
