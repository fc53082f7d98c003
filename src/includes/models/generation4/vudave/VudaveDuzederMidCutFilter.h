#pragma once

#include "pyravin_dsp/filters/ParametricIIRFilter.h"

namespace Pyravin
{

/**
    The mid-cut network behind every channel's tone stack, sixth order, with about 25 dB of loss. With
    its switch off the response is flat within 1.5 dB over the audio band; with it on, pot A (47 kohm,
    reverse taper) and pot B (47 kohm in parallel with 10 kohm) set a notch around 500 Hz. The
    coefficients are the network's nodal-analysis closed forms, multilinear in the pot resistance RA,
    the switched leg h and (switch off) the source resistance.

    Parameters (0 to 1): 0 switch (on from 0.5), 1 pot A, 2 pot B.
*/
class VudaveDuzederMidCutFilter : public ParametricIIRFilter<double, 6, 3>
{
public:
    VudaveDuzederMidCutFilter(double sourceResistanceOhms, float sampleRate);
    ~VudaveDuzederMidCutFilter() override = default;

    void onParameterValueChange() noexcept override;
    using ParametricIIRFilter<double, 6, 3>::onParameterValueChange;

    /** The control-dependent quantities of the network (ohm). */
    struct Controls
    {
        bool switchOn;
        double ra; // pot A leg
        double rb; // pot B leg
        double h;  // pot B leg in parallel with 10 kohm, plus the switched series resistance
    };
    Controls controls() const noexcept;

    double sourceResistance; // ohm
};

} // namespace Pyravin
