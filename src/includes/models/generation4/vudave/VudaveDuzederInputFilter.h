#pragma once

#include "pyravin_dsp/filters/IIRFilter.h"

namespace Pyravin
{

/**
    The input coupling network in front of all three channels, third order, fixed at construction:
    the instrument's source resistance into the coupling capacitor, grid stopper and grid-leak network of
    the first triode. It blocks DC (b0 = 0) and is otherwise nearly flat: about -1.9 dB at 10 Hz,
    -0.1 dB from 100 Hz to 5 kHz, -0.24 dB at 20 kHz. The coefficients are the network's nodal-analysis
    closed forms, linear in the source resistance.
*/
class VudaveDuzederInputFilter : public IIRFilter<double, 3>
{
public:
    VudaveDuzederInputFilter(double sourceResistanceOhms, float sampleRate);
    ~VudaveDuzederInputFilter() override = default;

    double sourceResistance; // ohm
};

} // namespace Pyravin
