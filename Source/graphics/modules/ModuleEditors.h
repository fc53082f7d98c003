#pragma once

#include "engine/model/KavaroModel.h"
#include "engine/slots/KavaroModule.h"
#include "graphics/modules/PanelControl.h"

#include <memory>

/** The panel of each model, as the model factory asks for it. */
namespace ModuleEditors
{
/** The handle of a new panel of the model (the panel made when first asked for); null for a model without a
    panel. */
std::unique_ptr<KavaroModuleEditorHandle> make(Kavaro::Model::Value model);

/** The table of the model's panel: its controls with their captions and the manual's sentences; no controls
    for a model without a panel. */
PanelTable tableOf(Kavaro::Model::Value model);

/** Registers make with Kavaro::ModelFactory; call before the application is built. */
void registerWithModelFactory();
} // namespace ModuleEditors
