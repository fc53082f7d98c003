#pragma once

#include "engine/slots/KavaroModule.h"

#include <memory>

namespace Kavaro
{

/**
 * One builder per model of the catalogue: each makes a slot instance of two processors of the model,
 * configured alike, named with the model's display name and built at 44100 Hz (the chain sets the running
 * rate). Every builder first makes the model's editor through the registered editor maker, then the two
 * processors as ModelVoicing voices them; the instance hands the processors to the editor.
 */
class ModelFactory
{
public:
    /** Makes the editor of a model (or null); the user interface registers one before any instance is built.
     */
    using EditorMaker = std::unique_ptr<KavaroModuleEditorHandle> (*)(Model::Value model);

    /** Registers the maker every later builder asks for its editor; null: instances without an editor. */
    static void setEditorMaker(EditorMaker maker) noexcept;
    static EditorMaker getEditorMaker() noexcept;

    /** The builder of a model; null for an id outside the catalogue. */
    static KavaroModule::Builder getBuilder(Model::Value model) noexcept;
    /** The module type a model registers with, from its record's kind: stompbox, amplifier or effect. */
    static KavaroModule::Type::Value getModuleType(Model::Value model) noexcept;

    /** The builder of every model: the editor, then the two processors as ModelVoicing voices them. */
    template <Model::Value model>
    static KavaroModule::Instance* build(const Pyravin::String& name)
    {
        return buildInstance(model, name);
    }

private:
    static KavaroModule::Instance* buildInstance(Model::Value model, const Pyravin::String& name);
};

} // namespace Kavaro
