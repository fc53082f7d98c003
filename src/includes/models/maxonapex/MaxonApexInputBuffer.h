#pragma once

#include "models/maxonapex/MaxonApexData.h"
#include "pyravin_dsp/filters/DFI.h"
#include "pyravin_dsp/filters/IIRFilter.h"

namespace Pyravin
{

/** Input buffer of the Dado: in effect a second-order high-pass (corners near 0.31 Hz and 15.9 Hz,
    -0.017 dB above), held as the third-order function of its network, common factor (1 + 0.1 s)
    included, and run in direct form I. */
class MaxonApexInputBuffer : public IIRFilter<double, 3, DFI>
{
public:
    explicit MaxonApexInputBuffer(float sampleRate) : IIRFilter<double, 3, DFI>(sampleRate)
    {
        for (int k = 0; k <= 3; ++k)
        {
            analogA[k] = MaxonApexData::inputDenominator[k];
            analogB[k] = MaxonApexData::inputNumerator[k];
        }
        updateDigitalCoefficients();
    }
};

} // namespace Pyravin
