#pragma once

#include "pyravin_dsp/filters/IIRFilter.h"

namespace Pyravin
{

/**
    The JCM800's input network up to the grid of the first triode: the instrument's source
    resistance, the 1 Mohm input resistor and the 68 kohm grid stopper against the first
    triode's grid-to-plate capacitance, whose Miller multiplication follows the stage's
    small-signal gain (plate load, bypassed cathode). The triode enters as its linear model
    (gm, rp); the filter delivers the grid voltage. Second order, fixed at construction.
*/
class MarshallJCM800HotModV2InputFilter : public IIRFilter<double, 2>
{
public:
    MarshallJCM800HotModV2InputFilter(double sourceResistance, float sampleRate);
    ~MarshallJCM800HotModV2InputFilter() override = default;
};

} // namespace Pyravin
