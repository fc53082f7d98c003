/*
 * Maps each model to the function that builds its panel and the function that returns its control
 * table, using the model's number as the index into one constexpr array. Control runs from
 * registerWithModelFactory, which hands make to the factory, to make, which wraps a row's builder
 * in a ModuleEditorHandle. The panel itself is built later, when the handle is first asked for it.
 */
#include "graphics/modules/ModuleEditors.h"

#include "engine/model/ModelRecords.h"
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

#include <iterator>

namespace ModuleEditors
{

namespace
{
using Model = Kavaro::Model;

// Gives every panel class a builder of the same plain function type, which is what
// ModuleEditorHandle stores. The null is the master editor, which the handle passes on after
// building.
template <typename Panel>
std::unique_ptr<KavaroModuleEditor> makePanel()
{
    return std::make_unique<Panel>(nullptr);
}

struct PanelOfModel
{
    Model::Value model;
    std::unique_ptr<KavaroModuleEditor> (*make)();
    PanelTable (*table)();
};

/** One panel per model record, in the catalogue's order. */
constexpr PanelOfModel panels[] = {
    {Model::BossGE7, &makePanel<BossGE7Component>, &BossGE7Component::table},
    {Model::AirisEffectsLiverkick, &makePanel<AirisEffectsLiverkickComponent>,
     &AirisEffectsLiverkickComponent::table},
    {Model::MaxonApex, &makePanel<MaxonApexComponent>, &MaxonApexComponent::table},
    {Model::VudaveDuzeder, &makePanel<VudaveDuzederComponent>, &VudaveDuzederComponent::table},
    {Model::DidurarivOvizudAvurazoro, &makePanel<DidurarivOvizudAvurazoroComponent>,
     &DidurarivOvizudAvurazoroComponent::table},
    {Model::MarshallJCM800HotModV2, &makePanel<MarshallJCM800HotModV2Component>,
     &MarshallJCM800HotModV2Component::table},
    {Model::MarrowindGEQ10, &makePanel<MarrowindGEQ10Component>, &MarrowindGEQ10Component::table},
    {Model::DigitalDelay, &makePanel<DigitalDelayComponent>, &DigitalDelayComponent::table},
    {Model::DigitalReverb, &makePanel<DigitalReverbComponent>, &DigitalReverbComponent::table},
};

// make and tableOf index by the model's number and never read a row's model field, so a row out of
// place would pair a model with another's panel.
static_assert(Kavaro::ModelRecords::isOneRowPerModel(panels), "one panel per model, panel i model i's");
} // namespace

std::unique_ptr<KavaroModuleEditorHandle> make(Kavaro::Model::Value model)
{
    // As unsigned, a negative number becomes a huge one, so the single bounds check covers both
    // ends.
    const auto id = static_cast<uint32_t>(model);
    if (id >= std::size(panels))
        return nullptr;
    return std::make_unique<ModuleEditorHandle>(model, panels[id].make);
}

PanelTable tableOf(Kavaro::Model::Value model)
{
    const auto id = static_cast<uint32_t>(model);
    return id < std::size(panels) ? panels[id].table() : PanelTable{model, {}};
}

void registerWithModelFactory()
{
    Kavaro::ModelFactory::setEditorMaker(&make);
}

} // namespace ModuleEditors
