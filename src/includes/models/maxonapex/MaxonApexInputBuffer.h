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

    void resetMemory() noexcept override { x1 = x2 = x3 = y1 = y2 = y3 = 0.0; }

    double process(double x) noexcept override
    {
        const double* a = digitalA;
        const double* b = digitalB;
        double acc = b[0] * x;
        acc = (b[1] * x1 - a[1] * y1) + acc;
        acc = (b[2] * x2 - a[2] * y2) + acc;
        acc = (b[3] * x3 - a[3] * y3) + acc;
        x3 = x2;
        x2 = x1;
        x1 = x;
        y3 = y2;
        y2 = y1;
        y1 = acc;
        return acc;
    }

    void process(const double* in, double* out, int count) noexcept override
    {
        const double b0 = digitalB[0], b1 = digitalB[1], b2 = digitalB[2], b3 = digitalB[3];
        const double a1 = digitalA[1], a2 = digitalA[2], a3 = digitalA[3];
        double u1 = x1, u2 = x2, u3 = x3, v1 = y1, v2 = y2, v3 = y3;
        for (int n = 0; n < count; ++n)
        {
            const double x = in[n];
            double acc = b0 * x;
            acc = (b1 * u1 - a1 * v1) + acc;
            acc = (b2 * u2 - a2 * v2) + acc;
            acc = (b3 * u3 - a3 * v3) + acc;
            u3 = u2, u2 = u1, u1 = x;
            v3 = v2, v2 = v1, v1 = acc;
            out[n] = acc;
        }
        x1 = u1, x2 = u2, x3 = u3, y1 = v1, y2 = v2, y3 = v3;
    }

private:
    double x1 = 0.0, x2 = 0.0, x3 = 0.0; // inputs one to three samples back
    double y1 = 0.0, y2 = 0.0, y3 = 0.0; // outputs one to three samples back
};

} // namespace Pyravin
