/*
 * Turns a model id into a function that builds a slot instance, through a table filled at compile
 * time with one instantiation of build per id. The entries all end in buildInstance, which asks
 * the registered editor maker for the editor and ModelVoicing for the two processors. The maker is
 * held in an atomic and read anew for each instance, so a later registration affects only
 * instances built after it.
 */
#include "engine/slots/ModelFactory.h"

#include "engine/slots/ModelVoicing.h"

#include <array>
#include <atomic>
#include <memory>
#include <utility>

namespace Kavaro
{

namespace
{
std::atomic<ModelFactory::EditorMaker> editorMaker{nullptr};

std::unique_ptr<KavaroModuleEditorHandle> makeEditor(Model::Value model)
{
    // Loaded once, so the pointer tested is also the one called, even if another maker is
    // registered in between.
    const ModelFactory::EditorMaker maker = editorMaker.load();
    return maker != nullptr ? maker(model) : nullptr;
}
} // namespace

void ModelFactory::setEditorMaker(EditorMaker maker) noexcept
{
    editorMaker.store(maker);
}

ModelFactory::EditorMaker ModelFactory::getEditorMaker() noexcept
{
    return editorMaker.load();
}

namespace
{
template <int... ids>
constexpr std::array<KavaroModule::Builder, sizeof...(ids)> buildersOf(std::integer_sequence<int, ids...>)
{
    return {&ModelFactory::build<static_cast<Model::Value>(ids)>...};
}

/** Builder i builds model i. */
constexpr auto builders = buildersOf(std::make_integer_sequence<int, Model::numModels>{});
} // namespace

KavaroModule::Builder ModelFactory::getBuilder(Model::Value model) noexcept
{
    // The unsigned cast turns a negative id into a huge one: -1 becomes 4294967295, so one
    // comparison rejects both ends.
    const auto id = static_cast<uint32_t>(model);
    return id < builders.size() ? builders[id] : nullptr;
}

KavaroModule::Type::Value ModelFactory::getModuleType(Model::Value model) noexcept
{
    const ModelRecord* record = ModelRecords::find(model);
    if (record != nullptr && record->kind == Model::Kind::Stompbox)
        return KavaroModule::Type::Stompbox;
    if (record != nullptr && record->kind == Model::Kind::Amplifier)
        return KavaroModule::Type::Amplifier;
    // A model without a record ends here too.
    return KavaroModule::Type::Effect;
}

/** The editor, then the two processors as the slot's voicing builds them. */
KavaroModule::Instance* ModelFactory::buildInstance(Model::Value model, const Pyravin::String& name)
{
    auto editor = makeEditor(model);
    auto first = ModelVoicing::makeProcessor(model, name, ModelVoicing::Position::First);
    auto second = ModelVoicing::makeProcessor(model, name, ModelVoicing::Position::Second);
    return new KavaroModule::Instance(model, std::move(editor), std::move(first), std::move(second));
}

} // namespace Kavaro
