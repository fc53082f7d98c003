#pragma once

#include "pyravin_core/memory/AlignedVector.h"

#include <bit>

namespace Pyravin
{

/** Where the standby instance of a crossfader renders during a fade: one buffer per output channel, two at
    most. The buffers grow during configuration and never shrink, so processing never allocates. */
template <typename T>
class FadeBuffers
{
public:
    /** Configuration: grows both buffers to the next power of two of numSamples; below 1, nothing changes. */
    void grow(int numSamples)
    {
        if (numSamples < 1)
            return;
        const int size = static_cast<int>(std::bit_ceil(static_cast<unsigned>(numSamples)));
        if (size > capacity)
        {
            for (auto& buffer : buffers)
            {
                buffer = Vector<T>();
                buffer.resize(size);
            }
            capacity = size;
        }
    }

    T* get(int channel) noexcept { return buffers[channel].getData(); }
    int getCapacity() const noexcept { return capacity; }

private:
    Vector<T> buffers[2];
    int capacity = 0;
};

} // namespace Pyravin
