#pragma once

#include "engine/model/ModelRecords.h"

#include <memory>

namespace Kavaro
{

/**
 * The processors a slot holds of each model, voiced as the slot plays them (the model's record): built at
 * 44100 Hz (the chain sets the running rate), then the slot's defaults and locks. The model factory builds
 * its slot instances from here and the render tool its models, so that a render plays what the program plays.
 */
class ModelVoicing
{
public:
    using Processor = ModelRecord::Processor;
    using Position = ModelRecord::Position;

    /** A new processor of the model at that position of a slot, named name; null for an id outside the
        catalogue. */
    static std::unique_ptr<Processor> makeProcessor(Model::Value model, const Pyravin::String& name,
                                                    Position position);
};

} // namespace Kavaro
