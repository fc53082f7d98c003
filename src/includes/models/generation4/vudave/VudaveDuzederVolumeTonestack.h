#pragma once

#include "pyravin_dsp/filters/ParametricIIRFilter.h"

namespace Pyravin
{

/**
    The tone stack of channels 2 and 3 with the channel volume, fifth order: bass (1 Mohm, two-segment
    taper), mid (22 kohm), treble (220 kohm, both legs) and volume (470 kohm, both legs, a fixed resistor in
    series with the leg that shrinks as the knob turns up), driven through the source resistance S of the
    stage in front. The coefficients are multilinear polynomials in the leg resistances B, M, T1, T2, V1, V2
    and S, the network's fixed components folded into their factors; the two channels share the network
    and differ only in that series resistor.

    Parameters (0 to 1): 0 bass, 1 mid, 2 treble, 3 volume.
*/
class VudaveDuzederVolumeTonestack : public ParametricIIRFilter<double, 5, 4>
{
public:
    ~VudaveDuzederVolumeTonestack() override = default;

    void onParameterValueChange() noexcept override;
    using ParametricIIRFilter<double, 5, 4>::onParameterValueChange;

    double sourceResistance; // ohm

protected:
    VudaveDuzederVolumeTonestack(double sourceResistanceOhms, double volumeSeriesResistanceOhms,
                                 float sampleRate);

private:
    double volumeSeriesResistance; // ohm
};

} // namespace Pyravin
