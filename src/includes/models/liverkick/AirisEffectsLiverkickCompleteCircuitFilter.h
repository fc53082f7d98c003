#pragma once

#include "pyravin_dsp/filters/ParametricIIRFilter.h"

namespace Pyravin
{

/**
    The whole analog circuit of the Liverkick boost as one order-7 transfer function: its active
    two-band tone circuit and output stage, with three 50 kohm pots. The coefficients are closed-form
    polynomials in the pot legs B1, B2 (bass), T1, T2 (treble, 470 ohm in series with T2) and V1, V2
    (volume, 220 ohm in series with V2; the output is taken across V1): the numerator is V1 times a
    polynomial with a zero at the origin (degree 6), the denominator of degree 7 sees the volume pot only
    through V1 + V2. Parameters: 0 bass, 1 treble, 2 volume, 0 to 1 (knob travel).
*/
class AirisEffectsLiverkickCompleteCircuitFilter : public ParametricIIRFilter<double, 7, 3>
{
public:
    enum Parameter
    {
        bass = 0,
        treble = 1,
        volume = 2
    };

    explicit AirisEffectsLiverkickCompleteCircuitFilter(float sampleRate);

    using ParametricIIRFilter<double, 7, 3>::onParameterValueChange;
    void onParameterValueChange() noexcept override;

    /** Bass and treble taper: (0, 0), (0.5, 0.9), (1, 1). */
    static float toneTaperOf(float x) noexcept;
    /** Volume taper: (0, 0), (0.5, 0.135), (1, 1). */
    static float volumeTaperOf(float x) noexcept;
};

} // namespace Pyravin
