#pragma once

#include "pyravin_dsp/polynomials/ComplexNumber.h"

namespace Pyravin
{

/** Frequency response of a digital transfer function B(z)/A(z), coefficients in powers of
    z^-1 as the bilinear transform leaves them (a[0] is taken as 1 and not read). */
class IIRFilterAnalyzer
{
public:
    template <typename T>
    static ComplexNumber<T> getDiscreteTimeFrequencyResponse(const T* a, const T* b, int order, T frequency,
                                                             T sampleRate) noexcept
    {
        using Complex = ComplexNumber<T>;
        if (order < 0)
            return {};

        const Complex z = Complex::exp(T(-6.283185307179586) * (frequency / sampleRate) * Complex::j());
        Complex numerator(b[0]);
        Complex denominator(T(1));
        Complex power(T(1));
        for (int k = 1; k <= order; ++k)
        {
            power *= z;
            numerator += power * b[k];
            denominator += power * a[k];
        }
        return numerator / denominator;
    }
};

} // namespace Pyravin
