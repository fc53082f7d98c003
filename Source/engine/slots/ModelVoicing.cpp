/*
 * Builds one processor from its model's record, then applies default values, parameter flags and a
 * program reset, in that order. The reset comes after the defaults because it is what makes them
 * the current values.
 */
#include "engine/slots/ModelVoicing.h"

namespace Kavaro
{

std::unique_ptr<ModelVoicing::Processor>
ModelVoicing::makeProcessor(Model::Value model, const Pyravin::String& name, Position position)
{
    const ModelRecord* record = ModelRecords::find(model);
    if (record == nullptr)
        return nullptr;
    std::unique_ptr<Processor> processor = record->build(name, position);
    for (const ModelRecord::SlotDefault& entry : record->slotDefaults)
        processor->setParameterDefaultValue(entry.parameter, entry.value);
    // The first position gets the flags whatever lockedOn says, another position only when it says
    // Both.
    if (position == Position::First || record->lockedOn == ModelRecord::LockedOn::Both)
        for (const int parameter : record->locked)
            processor->setParameterFlags(parameter, Pyravin::ParametricComponent::Flags::NotSaved |
                                                        Pyravin::ParametricComponent::Flags::Locked);
    // The slot's defaults are what the processor starts from.
    if (!record->slotDefaults.empty())
        processor->resetToPrototypeProgram();
    return processor;
}

} // namespace Kavaro
