#pragma once

#include "pyravin_dsp/sections/TBilinearFilter.h"

namespace Pyravin
{

/** First-order section y = b0 x + b1 x[n-1] - a1 y[n-1] that keeps two samples of history like
    a second-order section, so memories transfer between the two kinds. */
template <typename T>
class TBilinearFilterExtended : public TBilinearFilter<T>
{
public:
    TBilinearFilterExtended() : TBilinearFilter<T>(1, 2) {}

    T process(T x) noexcept override
    {
        T* xm = this->inputMemory;
        T* ym = this->outputMemory;
        const T y = (this->digitalB[1] * xm[1] + this->digitalB[0] * x) - this->digitalA[1] * ym[1];
        xm[2] = xm[1];
        xm[1] = x;
        ym[2] = ym[1];
        ym[1] = y;
        return y;
    }

    void process(const T* in, T* out, int count) noexcept override
    {
        if (count < 1)
            return;
        const T b0 = this->digitalB[0], b1 = this->digitalB[1], a1 = this->digitalA[1];
        T x1 = this->inputMemory[1], x2 = this->inputMemory[2];
        T y1 = this->outputMemory[1], y2 = this->outputMemory[2];
        for (int i = 0; i < count; ++i)
        {
            const T x = in[i];
            const T y = (b1 * x1 + b0 * x) - a1 * y1;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            out[i] = y;
        }
        this->inputMemory[1] = x1;
        this->inputMemory[2] = x2;
        this->outputMemory[1] = y1;
        this->outputMemory[2] = y2;
    }
};

} // namespace Pyravin
