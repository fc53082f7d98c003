#pragma once

#include <cmath>

namespace Pyravin
{

/** Largest absolute sample seen since the owner last cleared it. */
template <typename T>
class PeakHolder
{
public:
    virtual ~PeakHolder() = default;

    void process(const T* input, int count) noexcept
    {
        T held = peak;
        for (int i = 0; i < count; ++i)
        {
            const T magnitude = std::abs(input[i]);
            if (magnitude > held)
                held = magnitude;
        }
        peak = held;
    }

    T getPeak() const noexcept { return peak; }
    void clear() noexcept { peak = 0; }

private:
    T peak = 0;
};

} // namespace Pyravin
