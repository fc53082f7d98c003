#pragma once

#include "pyravin_dsp/factorizer/FactorizerPolicies.h"

#include <algorithm>
#include <cstdint>

namespace Pyravin
{

/** The crossfade from a running cascade to a new one: its policy, length in samples and position
    p in [0, 1]. The output is old * (1 - h) + new * h with h the policy's weight of p. */
template <typename T>
struct FactorizerCrossfade
{
    explicit FactorizerCrossfade(FactorizerPolicies::CrossfadePolicy policy) noexcept
        : crossfadePolicy(policy)
    {
    }

    T crossfadeIncrement() const noexcept
    {
        return T(1) / static_cast<T>(std::max<int32_t>(1, crossfadeLength));
    }

    T crossfadeWeight(T p) const noexcept
    {
        return crossfadePolicy == FactorizerPolicies::CurvedCrossfade ? p / (T(9) - T(8) * p) : p;
    }

    /** Ends the crossfade once its position has reached 1. */
    void finishCrossfadeWhenComplete() noexcept
    {
        if (crossfadePosition >= T(1))
        {
            crossfading = false;
            crossfadePosition = T(0);
        }
    }

    bool crossfading = false;
    FactorizerPolicies::CrossfadePolicy crossfadePolicy;
    int32_t crossfadeLength = 0;
    T crossfadePosition = T(0);
};

} // namespace Pyravin
