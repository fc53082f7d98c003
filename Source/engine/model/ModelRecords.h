#pragma once

#include "engine/slots/KavaroModule.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace Kavaro
{

/**
 * One record per model of the catalogue: everything the program, the render tool and the manual know of a
 * model apart from its processor and its panel. The catalogue's descriptors, the model factory's builders and
 * module types, the slot voicing and the render tool's models are all read from here. A new model is its
 * processor, its value in Model::Value, one row of the table in ModelRecords.cpp, its panel (a table of
 * controls with their captions and the manual's sentences, registered with ModuleEditors), its look in the
 * art catalogue (which cuts the model's strips from the panel's table) and the manual's words on its panel;
 * every table with a row per model is checked at compile time with isOneRowPerModel. The edits, and those
 * only some models need, are listed in docs/developing.md ("Adding a model").
 */
struct ModelRecord
{
    using Processor = KavaroModule::Instance::Processor;

    /** The slot's first processor (left channel; for the effects the mono path), which alone carries some
        locks, or its second (right channel; the stereo paths). */
    enum class Position
    {
        First,
        Second
    };

    /** Which of a slot's processors keep the locked parameters out of presets and locked. */
    enum class LockedOn
    {
        First,
        Both
    };

    /** A default the slot gives a parameter of the model (named by the model's own parameter enum). */
    struct SlotDefault
    {
        int parameter;
        float value;
    };

    Model::Value model;
    /** The display name, which stored presets name the model by. */
    const char* name;
    /** Description (UTF-8) and the hardware tags the model selector searches. */
    const char* description;
    const char* tags;
    /** The render tool's earlier name for the model, still taken on its command line; null when the tool
        always used the display name. */
    const char* commandLineName;
    /** The slot kind the model fits (one Model::Kind bit). */
    uint64_t kind;
    /** Whether the chain runs the model inside its oversampler. */
    bool oversampled;
    /** An effect the chain runs mono in, stereo out. */
    bool stereoOutput;
    /** Builds one processor at the slot position, at the build rate, with its own settings (ranges, values
        that become defaults). */
    std::unique_ptr<Processor> (*build)(const Pyravin::String& name, Position position);
    /** The slot's defaults: set on both processors, which then start from them (empty: the model's own). */
    std::span<const SlotDefault> slotDefaults = {};
    /** The parameters the slot keeps out of presets and locks, and on which of its processors. */
    std::span<const int> locked = {};
    LockedOn lockedOn = LockedOn::First;
};

namespace ModelRecords
{
/** Every record, in the order of Model::Value (record i is model i). */
std::span<const ModelRecord> all() noexcept;

/** The record of a model; null outside the catalogue. */
const ModelRecord* find(Model::Value model) noexcept;

/** Whether a table with a row per model (a `model` field each) has one row for every model of the
    catalogue, row i model i's: checked where such a table is written. */
template <typename Row, size_t size>
constexpr bool isOneRowPerModel(const Row (&rows)[size])
{
    for (size_t id = 0; id < size; ++id)
        if (rows[id].model != static_cast<int>(id))
            return false;
    return size == static_cast<size_t>(Model::numModels);
}
} // namespace ModelRecords

} // namespace Kavaro
