#pragma once

#include "pyravin_dsp/filters/IIRFilter.h"

namespace Pyravin
{

/**
    The effects-loop stage in front of the power amp: an inverting band-pass of gain about 29.3
    between 82 Hz and 93 kHz, fixed analog coefficients in which the constructor's constant enters
    the denominator linearly. Fourth order.
*/
class DidurarivOvizudAvurazoroFxLoopFilter : public IIRFilter<double, 4>
{
public:
    DidurarivOvizudAvurazoroFxLoopFilter(double constant, float sampleRate);

private:
    double constant;
};

} // namespace Pyravin
