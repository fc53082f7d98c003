#pragma once

#include "engine/slots/KavaroModule.h"

namespace Kavaro
{

/**
 * One builder per model: each makes a slot instance of two processors of the model, configured alike, named
 * with the model's display name and built at 44100 Hz (the chain sets the running rate). A model whose
 * processors are not part of the product yet has no builder (getBuilder answers null), and the slot
 * controller reports it as not available.
 */
class ModelFactory
{
public:
    /** The builder of a model, or null while the model is not available. */
    static KavaroModule::Builder getBuilder(Model::Value model) noexcept;
    /** The module type a model registers with: stompbox, amplifier or effect. */
    static KavaroModule::Type::Value getModuleType(Model::Value model) noexcept;

    static KavaroModule::Instance* bossGe7Builder(const Pyravin::String& name);
    static KavaroModule::Instance* airisEffectsLiverkickBuilder(const Pyravin::String& name);
    static KavaroModule::Instance* maxonApexBuilder(const Pyravin::String& name);
    static KavaroModule::Instance* vudaveDuzederBuilder(const Pyravin::String& name);
    static KavaroModule::Instance* didurarivOvizudAvurazoroBuilder(const Pyravin::String& name);
    static KavaroModule::Instance* marshallJCM800HotModV2Builder(const Pyravin::String& name);
    static KavaroModule::Instance* marrowindGeq10Builder(const Pyravin::String& name);
    static KavaroModule::Instance* digitalDelayBuilder(const Pyravin::String& name);
    static KavaroModule::Instance* digitalReverbBuilder(const Pyravin::String& name);
};

} // namespace Kavaro
