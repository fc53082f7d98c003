#pragma once

#include "engine/slots/KavaroModule.h"

#include <memory>

namespace Kavaro
{

/**
 * One builder per model: each makes a slot instance of two processors of the model, configured alike, named
 * with the model's display name and built at 44100 Hz (the chain sets the running rate). A model whose
 * processors are not part of the product yet has no builder (getBuilder answers null), and the slot
 * controller reports it as not available. Every builder first makes the model's editor through the registered
 * editor maker, then the two processors as ModelVoicing voices them; the instance hands the processors to the
 * editor.
 */
class ModelFactory
{
public:
    /** Makes the editor of a model (or null); the user interface registers one before any instance is built. */
    using EditorMaker = std::unique_ptr<KavaroModuleEditorHandle> (*)(Model::Value model);

    /** Registers the maker every later builder asks for its editor; null: instances without an editor. */
    static void setEditorMaker(EditorMaker maker) noexcept;
    static EditorMaker getEditorMaker() noexcept;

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
