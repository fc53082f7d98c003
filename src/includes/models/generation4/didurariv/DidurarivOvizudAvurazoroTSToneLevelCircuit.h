#pragma once

#include "pyravin_dsp/filters/ParametricIIRFilter.h"

namespace Pyravin
{

/**
    Tone and level network of the TS-type boost behind its clipping stage: the 1 kohm (plus an extra
    series resistance) and switched capacitor low-pass, the op-amp tone stage with its 20 kohm tone
    pot and the 100 kohm level pot. Fourth order; the analog polynomials are the network's closed
    forms in the tone position t and level position l.

    Parameters: 0 tone position (1 brightest), 1 level position, 2 capacitor switch (below 0.5:
    0.22 uF; from 0.5: 0.22 uF in series with 0.47 uF). Positions are limited to 0.005..0.995.
*/
class DidurarivOvizudAvurazoroTSToneLevelCircuit : public ParametricIIRFilter<double, 4, 3>
{
public:
    DidurarivOvizudAvurazoroTSToneLevelCircuit(double extraSeriesResistance, float sampleRate);

    void onParameterValueChange() noexcept override;

private:
    double seriesResistance;
};

} // namespace Pyravin
