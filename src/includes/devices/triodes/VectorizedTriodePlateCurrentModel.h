#pragma once

#include "devices/simd/PackedType.h"

namespace Pyravin
{

/**
    Plate current of four triodes at once, one per lane of a PackedType, each lane
    with its own parameters. Lanes never mix. Implementations are immutable and shared
    read-only.
*/
template <typename T, InstructionSet Set>
class VectorizedTriodePlateCurrentModel
{
public:
    using Packed = PackedType<T, Set>;

    virtual ~VectorizedTriodePlateCurrentModel() = default;

    /** The parameter record of one lane (0 to 3). */
    virtual const void* getParameters(int lane) const noexcept = 0;

    /** Writes Ip, dIp/dVg, dIp/dVk and dIp/dVp of every lane, in this order. */
    virtual void calculatePlateCurrentAndDerivatives(const Packed& vg, const Packed& vk, const Packed& vp,
                                                     Packed& current, Packed& byVg, Packed& byVk,
                                                     Packed& byVp) const noexcept = 0;
};

} // namespace Pyravin
