#pragma once

#include "pyravin_dsp/filters/ParametricIIRFilter.h"

namespace Pyravin
{

/**
    The preamp's input network up to the first grid: the source resistance into the 1 Mohm input
    resistor and the grid network, whose series resistor (100 kohm clean, 500 kohm lead, each in
    parallel with 220 kohm) and cathode bypass (23 uF clean, 1 uF lead) follow the channel. A gentle
    second-order low-pass with the source's loss at DC, 1e6 / (1e6 + Rs). Parameter 0: the "Channel"
    value (below 0.5 clean).
*/
class DidurarivOvizudAvurazoroInputFilter : public ParametricIIRFilter<double, 2, 1>
{
public:
    DidurarivOvizudAvurazoroInputFilter(double sourceResistanceOhms, float sampleRate);

    void onParameterValueChange() noexcept override;

private:
    double sourceResistance;
};

} // namespace Pyravin
