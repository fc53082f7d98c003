#include "graphics/modules/ModuleEditors.h"

#include "engine/slots/ModelFactory.h"
#include "graphics/modules/ModuleEditorHandle.h"
#include "graphics/modules/amplifiers/DidurarivOvizudAvurazoroComponent.h"
#include "graphics/modules/amplifiers/MarshallJCM800HotModV2Component.h"
#include "graphics/modules/amplifiers/VudaveDuzederComponent.h"
#include "graphics/modules/effects/DigitalDelayComponent.h"
#include "graphics/modules/effects/DigitalReverbComponent.h"
#include "graphics/modules/effects/MarrowindGEQ10Component.h"
#include "graphics/modules/stompboxes/AirisEffectsLiverkickComponent.h"
#include "graphics/modules/stompboxes/BossGE7Component.h"
#include "graphics/modules/stompboxes/MaxonApexComponent.h"

namespace ModuleEditors
{

namespace
{
std::unique_ptr<KavaroModuleEditor> makePanel(Kavaro::Model::Value model)
{
    using Model = Kavaro::Model;
    switch (model)
    {
    case Model::BossGE7:
        return std::make_unique<BossGE7Component>(nullptr);
    case Model::AirisEffectsLiverkick:
        return std::make_unique<AirisEffectsLiverkickComponent>(nullptr);
    case Model::MaxonApex:
        return std::make_unique<MaxonApexComponent>(nullptr);
    case Model::VudaveDuzeder:
        return std::make_unique<VudaveDuzederComponent>(nullptr);
    case Model::DidurarivOvizudAvurazoro:
        return std::make_unique<DidurarivOvizudAvurazoroComponent>(nullptr);
    case Model::MarshallJCM800HotModV2:
        return std::make_unique<MarshallJCM800HotModV2Component>(nullptr);
    case Model::MarrowindGEQ10:
        return std::make_unique<MarrowindGEQ10Component>(nullptr);
    case Model::DigitalDelay:
        return std::make_unique<DigitalDelayComponent>(nullptr);
    case Model::DigitalReverb:
        return std::make_unique<DigitalReverbComponent>(nullptr);
    default:
        return nullptr;
    }
}
} // namespace

std::unique_ptr<KavaroModuleEditorHandle> make(Kavaro::Model::Value model)
{
    auto panel = makePanel(model);
    if (panel == nullptr)
        return nullptr;
    return std::make_unique<ModuleEditorHandle>(std::move(panel));
}

void registerWithModelFactory()
{
    Kavaro::ModelFactory::setEditorMaker(&make);
}

} // namespace ModuleEditors
