#pragma once

#include "pyravin_dsp/filters/ParametricIIRFilter.h"

namespace Pyravin
{

/**
    Tone stack of the lead channel: a passive treble, bass and middle network with a 47 kohm slope
    resistor, then the volume pot (470 kohm in series above it, 1 Mohm across its lower part) and a
    47 nF coupling capacitor into the 1.1 Mohm load of the next stage, driven through the source
    resistance of the stage before it. Fourth order; the polynomials are the nodal determinant of the
    eight-node network times the product of its nine branch resistances, so every coefficient is the
    spanning-tree sum of the network.

    Parameters (raw control values 0 to 1): 0 bass (1 Mohm, audio taper), 1 middle (25 kohm), 2 treble
    (250 kohm), 3 volume (500 kohm, audio taper).
*/
class DidurarivOvizudAvurazoroLeadTonestack : public ParametricIIRFilter<double, 4, 4>
{
public:
    DidurarivOvizudAvurazoroLeadTonestack(double sourceResistanceOhms, float sampleRate);

    void onParameterValueChange() noexcept override;

    /** Branch resistances of the network for the stored parameters (ohm). */
    struct Branches
    {
        double source, trebleUpper, trebleLower, bassAndMiddleUpper, middleLower, volumeSeries, volumeLower;
    };
    Branches branches() const noexcept;

private:
    double sourceResistance;
};

/**
    The clean channel's tone network has no signal to carry: the clean channel's tone controls act
    inside its circuit solvers. This filter only keeps the place of that network beside the lead tone
    stack, with a fixed stable fifth-order low-pass (a 20 kHz Butterworth prototype); nothing reads it.
*/
class DidurarivOvizudAvurazoroCleanTonestack : public ParametricIIRFilter<double, 5, 4>
{
public:
    DidurarivOvizudAvurazoroCleanTonestack(double sourceResistanceOhms, float sampleRate);

    void onParameterValueChange() noexcept override;

private:
    double sourceResistance;
};

} // namespace Pyravin
