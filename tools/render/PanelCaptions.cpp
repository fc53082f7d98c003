// The render tool's view of the program's panels: a panel is built off screen, as the user manual's list of
// controls builds it, and read for each parameter's caption and the range its value label writes.

#include "render/PanelCaptions.h"

#include "engine/model/KavaroModel.h"
#include "engine/slots/ModelFactory.h"
#include "graphics/modules/ModuleEditorHandle.h"
#include "graphics/modules/ModuleEditors.h"
#include "manual/PanelControlLists.h"

#include <memory>

namespace Pyravin::Render
{

std::map<int, PanelCaption> panelCaptionsOf(const std::string& modelName)
{
    std::map<int, PanelCaption> captions;
    Kavaro::Model::Value model;
    if (!Kavaro::Model::find(String(modelName.c_str()), model))
        return captions;
    const juce::ScopedJuceInitialiser_GUI gui;
    ModuleEditors::registerWithModelFactory();
    const auto builder = Kavaro::ModelFactory::getBuilder(model);
    if (builder == nullptr)
        return captions;
    const std::unique_ptr<KavaroModule::Instance> instance(builder(String(modelName.c_str())));
    KavaroModuleEditor* panel =
        instance != nullptr ? ModuleEditorHandle::editorOf(instance->getEditor()) : nullptr;
    if (panel == nullptr)
        return captions;
    for (const auto& shown : ManualControls::captionedParametersOf(model, *panel))
        captions.try_emplace(shown.parameter,
                             PanelCaption{shown.caption.toStdString(), shown.range.toStdString()});
    return captions;
}

} // namespace Pyravin::Render
