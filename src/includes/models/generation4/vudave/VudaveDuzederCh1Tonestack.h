#pragma once

#include "pyravin_dsp/filters/ParametricIIRFilter.h"

namespace Pyravin
{

/**
    Channel 1's tone stack, fifth order: bass (1 Mohm, two-segment taper), mid (22 kohm) and treble
    (220 kohm, both legs) driven through the source resistance S of the stage in front. The coefficients
    are multilinear polynomials in the leg resistances B, M, T1, T2 and S, the network's fixed components
    folded into their factors. The channel's volume is not part of this network.

    Parameters (0 to 1): 0 bass, 1 mid, 2 treble.
*/
class VudaveDuzederCh1Tonestack : public ParametricIIRFilter<double, 5, 3>
{
public:
    VudaveDuzederCh1Tonestack(double sourceResistanceOhms, float sampleRate);
    ~VudaveDuzederCh1Tonestack() override = default;

    void onParameterValueChange() noexcept override;
    using ParametricIIRFilter<double, 5, 3>::onParameterValueChange;

    double sourceResistance; // ohm
};

} // namespace Pyravin
