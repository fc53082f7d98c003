#pragma once

#include "graphics/popups/ModelSelectorComponent.h"
#include "graphics/popups/ModelSelectorTableItem.h"

namespace PopupTest
{
/** The row of a model in the selector's list, or null when the model is not listed. */
inline ModelSelectorTableItem* rowOf(ModelSelectorComponent& selector, Kavaro::Model::Value model)
{
    auto& list = selector.getList();
    for (int row = 0; row < list.getNumRows(); ++row)
        if (auto* item = dynamic_cast<ModelSelectorTableItem*>(list.getCellComponent(1, row)))
            if (item->getModel() == model)
                return item;
    return nullptr;
}
} // namespace PopupTest
