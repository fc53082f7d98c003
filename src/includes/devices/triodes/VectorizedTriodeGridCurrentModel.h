#pragma once

#include "devices/simd/PackedType.h"

namespace Pyravin
{

/**
    Grid current of four triodes at once, one per lane of a PackedType, each lane
    with its own parameters. Implementations are immutable and shared read-only.
*/
template <typename T, InstructionSet Set>
class VectorizedTriodeGridCurrentModel
{
public:
    using Packed = PackedType<T, Set>;

    virtual ~VectorizedTriodeGridCurrentModel() = default;

    /** The parameter record of one lane (0 to 3). */
    virtual const void* getParameters(int lane) const noexcept = 0;

    /** Writes Ig, dIg/dVg, dIg/dVk and dIg/dVp of every lane, in this order. */
    virtual void calculateGridCurrentAndDerivatives(const Packed& vg, const Packed& vk, const Packed& vp,
                                                    Packed& current, Packed& byVg, Packed& byVk,
                                                    Packed& byVp) const noexcept = 0;
};

} // namespace Pyravin
