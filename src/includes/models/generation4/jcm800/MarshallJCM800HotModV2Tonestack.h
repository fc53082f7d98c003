#pragma once

#include "pyravin_dsp/filters/ParametricIIRFilter.h"

namespace Pyravin
{

/**
    The JCM800 tone network as one passive sixth-order filter: the driving stage's source
    resistance, the treble/bass/middle stack (470 pF, 22 nF, 22 nF, 33 kohm slope
    resistor; 220 kohm linear treble, 1 Mohm log bass, 22 kohm linear middle), the 1 Mohm
    log volume pot and the input impedance of the next stage. Parameters: 0 bass, 1 middle,
    2 treble, 3 volume, each 0 to 1 (pot travel). The coefficients are the closed forms of
    the network's nodal analysis: the stack's open-circuit determinant, its output
    impedance and its transfer numerator, loaded by the volume pot and the next stage.
*/
class MarshallJCM800HotModV2Tonestack : public ParametricIIRFilter<double, 6, 4>
{
public:
    enum Parameter
    {
        bass = 0,
        middle = 1,
        treble = 2,
        volume = 3
    };

    MarshallJCM800HotModV2Tonestack(double sourceResistance, float sampleRate);
    ~MarshallJCM800HotModV2Tonestack() override = default;

    void onParameterValueChange() noexcept override;
    using ParametricIIRFilter<double, 6, 4>::onParameterValueChange;

    double getSourceResistance() const noexcept { return sourceResistance; }

private:
    double sourceResistance; // E, ohm
};

} // namespace Pyravin
