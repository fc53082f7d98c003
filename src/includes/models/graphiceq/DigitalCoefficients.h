#pragma once

#include "pyravin_dsp/filters/VicanekFilter.h"

namespace Pyravin
{

/** The digital coefficients of one filter stage (powers of z^-1, a0 = 1), as a value: a model copies
    them from its stages on the control side and hands the copies to the audio thread whole. */
template <int Order>
struct DigitalCoefficients
{
    double a[Order + 1] = {};
    double b[Order + 1] = {};

    template <typename Filter>
    void copyFrom(const Filter& filter) noexcept
    {
        static_assert(Filter::order == Order, "a stage of another order");
        for (int k = 0; k <= Order; ++k)
        {
            a[k] = filter.digitalA[k];
            b[k] = filter.digitalB[k];
        }
    }
};

/** The coefficients and the mix of a matched second-order filter, as a value: designed on the control
    side, copied into the filter the audio thread runs, whose memories stay. */
struct MatchedCoefficients
{
    double a1 = 0, a2 = 0, b0 = 1, b1 = 0, b2 = 0;
    float mix = 1.0f;

    void copyFrom(const VicanekFilter<double>& design) noexcept
    {
        a1 = design.a1;
        a2 = design.a2;
        b0 = design.b0;
        b1 = design.b1;
        b2 = design.b2;
        mix = design.mix;
    }

    void copyTo(VicanekFilter<double>& running) const noexcept
    {
        running.a1 = a1;
        running.a2 = a2;
        running.b0 = b0;
        running.b1 = b1;
        running.b2 = b2;
        running.mix = mix;
    }
};

} // namespace Pyravin
