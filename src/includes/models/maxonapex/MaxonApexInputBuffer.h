#pragma once

#include "models/maxonapex/MaxonApexData.h"
#include "pyravin_dsp/filters/DFI.h"
#include "pyravin_dsp/filters/IIRFilter.h"

namespace Pyravin
{

/** Input buffer of the Dado: in effect a second-order high-pass (corners near 0.31 Hz and 15.9 Hz,
    -0.017 dB above), held as the third-order function of its network, common factor (1 + 0.1 s)
    included, and run in direct form I. The three inputs and outputs back are plain members rather than
    the structure's histories, and a block runs with them in locals; the arithmetic is the direct form's,
    operation for operation. */
class MaxonApexInputBuffer final : public IIRFilter<double, 3, DFI>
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

    void resetMemory() noexcept override { memory = {}; }

    double process(double x) noexcept override { return step(memory, x); }

    void process(const double* in, double* out, int count) noexcept override
    {
        Memory m = memory;
        for (int n = 0; n < count; ++n)
            out[n] = step(m, in[n]);
        memory = m;
    }

private:
    struct Memory
    {
        double x1 = 0.0, x2 = 0.0, x3 = 0.0; // inputs one to three samples back
        double y1 = 0.0, y2 = 0.0, y3 = 0.0; // outputs one to three samples back
    };

    [[gnu::always_inline]] double step(Memory& m, double x) const noexcept
    {
        const double* a = digitalA;
        const double* b = digitalB;
        double acc = b[0] * x;
        acc = (b[1] * m.x1 - a[1] * m.y1) + acc;
        acc = (b[2] * m.x2 - a[2] * m.y2) + acc;
        acc = (b[3] * m.x3 - a[3] * m.y3) + acc;
        m.x3 = m.x2, m.x2 = m.x1, m.x1 = x;
        m.y3 = m.y2, m.y2 = m.y1, m.y1 = acc;
        return acc;
    }

    Memory memory;
};

} // namespace Pyravin
