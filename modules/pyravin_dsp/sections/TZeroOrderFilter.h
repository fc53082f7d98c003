/*
 * Multiplies a sample or a block by digitalB[0], the same coefficient getGain reports.
 */
#pragma once

#include "pyravin_dsp/sections/TBaseFilter.h"

namespace Pyravin
{

/** A pure gain section: y = b0 x. */
template <typename T>
class TZeroOrderFilter : public TBaseFilter<T>
{
public:
    TZeroOrderFilter() : TBaseFilter<T>(0, -1) {}

    T getGain() const noexcept override { return this->digitalB[0]; }

    T process(T x) noexcept override { return x * this->digitalB[0]; }

    void process(const T* in, T* out, int count) noexcept override
    {
        // Read once per block, so one gain applies to all of its samples.
        const T b0 = this->digitalB[0];
        for (int i = 0; i < count; ++i)
            out[i] = in[i] * b0;
    }
};

} // namespace Pyravin
