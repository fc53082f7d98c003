#pragma once

#include "engine/slots/KavaroModule.h"

#include <memory>

namespace Kavaro
{

/**
 * The processors a slot holds of each model, voiced as the slot plays them: built at 44100 Hz (the chain sets
 * the running rate), then the slot's values, defaults, ranges and locks. The model factory builds its slot
 * instances from here and the render tool its models, so that a render plays what the program plays.
 */
class ModelVoicing
{
public:
    using Processor = KavaroModule::Instance::Processor;

    /** The slot's first processor (left channel; for the effects the mono path), which alone carries some
        locks, or its second (right channel; the stereo paths). */
    enum class Position
    {
        First,
        Second
    };

    /** A new processor of the model at that position of a slot, named name; null for an id outside the
        catalogue. */
    static std::unique_ptr<Processor> makeProcessor(Model::Value model, const Pyravin::String& name,
                                                    Position position);
};

} // namespace Kavaro
