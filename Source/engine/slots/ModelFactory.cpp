#include "engine/slots/ModelFactory.h"

#include "engine/slots/ModelVoicing.h"

#include <atomic>
#include <memory>

namespace Kavaro
{

namespace
{
std::atomic<ModelFactory::EditorMaker> editorMaker{nullptr};

std::unique_ptr<KavaroModuleEditorHandle> makeEditor(Model::Value model)
{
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

KavaroModule::Builder ModelFactory::getBuilder(Model::Value model) noexcept
{
    switch (model)
    {
    case Model::BossGE7:
        return &bossGe7Builder;
    case Model::AirisEffectsLiverkick:
        return &airisEffectsLiverkickBuilder;
    case Model::MaxonApex:
        return &maxonApexBuilder;
    case Model::VudaveDuzeder:
        return &vudaveDuzederBuilder;
    case Model::DidurarivOvizudAvurazoro:
        return &didurarivOvizudAvurazoroBuilder;
    case Model::MarshallJCM800HotModV2:
        return &marshallJCM800HotModV2Builder;
    case Model::MarrowindGEQ10:
        return &marrowindGeq10Builder;
    case Model::DigitalDelay:
        return &digitalDelayBuilder;
    case Model::DigitalReverb:
        return &digitalReverbBuilder;
    default:
        return nullptr;
    }
}

KavaroModule::Type::Value ModelFactory::getModuleType(Model::Value model) noexcept
{
    if (model <= Model::MaxonApex)
        return KavaroModule::Type::Stompbox;
    if (model <= Model::MarshallJCM800HotModV2)
        return KavaroModule::Type::Amplifier;
    return KavaroModule::Type::Effect;
}

namespace
{
/** The editor, then the two processors as the slot's voicing builds them. */
KavaroModule::Instance* buildInstance(Model::Value model, const Pyravin::String& name)
{
    auto editor = makeEditor(model);
    auto first = ModelVoicing::makeProcessor(model, name, ModelVoicing::Position::First);
    auto second = ModelVoicing::makeProcessor(model, name, ModelVoicing::Position::Second);
    return new KavaroModule::Instance(model, std::move(editor), std::move(first), std::move(second));
}
} // namespace

KavaroModule::Instance* ModelFactory::bossGe7Builder(const Pyravin::String& name)
{
    return buildInstance(Model::BossGE7, name);
}

KavaroModule::Instance* ModelFactory::airisEffectsLiverkickBuilder(const Pyravin::String& name)
{
    return buildInstance(Model::AirisEffectsLiverkick, name);
}

KavaroModule::Instance* ModelFactory::maxonApexBuilder(const Pyravin::String& name)
{
    return buildInstance(Model::MaxonApex, name);
}

KavaroModule::Instance* ModelFactory::vudaveDuzederBuilder(const Pyravin::String& name)
{
    return buildInstance(Model::VudaveDuzeder, name);
}

KavaroModule::Instance* ModelFactory::didurarivOvizudAvurazoroBuilder(const Pyravin::String& name)
{
    return buildInstance(Model::DidurarivOvizudAvurazoro, name);
}

KavaroModule::Instance* ModelFactory::marrowindGeq10Builder(const Pyravin::String& name)
{
    return buildInstance(Model::MarrowindGEQ10, name);
}

KavaroModule::Instance* ModelFactory::digitalDelayBuilder(const Pyravin::String& name)
{
    return buildInstance(Model::DigitalDelay, name);
}

KavaroModule::Instance* ModelFactory::digitalReverbBuilder(const Pyravin::String& name)
{
    return buildInstance(Model::DigitalReverb, name);
}

KavaroModule::Instance* ModelFactory::marshallJCM800HotModV2Builder(const Pyravin::String& name)
{
    return buildInstance(Model::MarshallJCM800HotModV2, name);
}

} // namespace Kavaro
