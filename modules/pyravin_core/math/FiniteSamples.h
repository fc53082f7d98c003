#pragma once

#include <cmath>

namespace Pyravin
{

/**
 * Replaces every NaN or infinity of a block by 0 and tells whether it found one. A stage calls it on what it
 * is about to take into its state (a filter memory keeps a NaN for good), so that one bad sample costs one
 * sample and not the rest of the session. One comparison per sample, no allocation: safe on the audio thread.
 */
template <typename T>
bool replaceNonFiniteByZero(T* samples, int n) noexcept
{
    bool found = false;
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(samples[i]))
        {
            samples[i] = T(0);
            found = true;
        }
    return found;
}

/** True when every sample of the block is finite. */
template <typename T>
bool allFinite(const T* samples, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(samples[i]))
            return false;
    return true;
}

} // namespace Pyravin
