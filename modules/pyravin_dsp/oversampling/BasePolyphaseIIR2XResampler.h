#pragma once

#include "pyravin_dsp/filters/IIRFilterAnalyzer.h"
#include "pyravin_dsp/polynomials/Polynomial.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace Pyravin
{

/** What every half-band stage shares: its phase delay. The stage's half-band filter is
    H(z) = A(z^2) + z^-1 B(z^2), with A and B the products of the first-order all-pass sections
    (c + z^-2)/(1 + c z^-2) of the two paths; H has gain 2 at 0 Hz. */
template <typename T>
class BasePolyphaseIIR2XResampler
{
public:
    BasePolyphaseIIR2XResampler(const T* coefsA, const T* coefsB, int n)
    {
        std::vector<double> numerator(static_cast<size_t>(4 * n + 2));
        std::vector<double> denominator(static_cast<size_t>(4 * n + 2));
        std::vector<T> expandedNumerator(numerator.size());
        std::vector<T> expandedDenominator(denominator.size());
        getExpandedFilterCoefficients(n, coefsA, coefsB, expandedNumerator.data(),
                                      expandedDenominator.data());
        for (size_t i = 0; i < numerator.size(); ++i)
        {
            numerator[i] = static_cast<double>(expandedNumerator[i]);
            denominator[i] = static_cast<double>(expandedDenominator[i]);
        }

        // Phase delay near 0 Hz, in samples of the stage's higher rate.
        const double frequency = 1e-4;
        const auto response = IIRFilterAnalyzer::getDiscreteTimeFrequencyResponse(
            denominator.data(), numerator.data(), 4 * n + 1, frequency, 1.0);
        latency =
            static_cast<float>(std::atan2(response.im, response.re) / (-2.0 * std::numbers::pi * frequency));
    }

    /** Phase delay of the stage's half-band filter in samples of its higher rate. */
    float getLatency() const noexcept { return latency; }

    /** H(z) as one rational function in powers of z^-1 (entry k multiplies z^-k): numerator b0..bN and
        denominator a0..aN with N = 4n + 1 (arrays of 4n + 2 values), normalised to a0 = 1. */
    void getExpandedFilterCoefficients(int n, const T* coefsA, const T* coefsB, T* numerator,
                                       T* denominator) const
    {
        using Poly = Polynomial<double>;
        Poly p1 = Poly::unity();  // numerator of A(z^2)
        Poly p2 = Poly::unity();  // denominator of A(z^2)
        Poly p3 = Poly{0.0, 1.0}; // z^-1 times the numerator of B(z^2)
        Poly p4 = Poly{1.0, 0.0}; // denominator of B(z^2), raised to degree 2n + 1
        for (int s = 0; s < n; ++s)
        {
            const double a = static_cast<double>(coefsA[s]);
            const double b = static_cast<double>(coefsB[s]);
            p1 *= Poly{a, 0.0, 1.0};
            p2 *= Poly{1.0, 0.0, a};
            p3 *= Poly{b, 0.0, 1.0};
            p4 *= Poly{1.0, 0.0, b};
        }
        Poly product14 = p1;
        product14 *= p4;
        Poly product23 = p2;
        product23 *= p3;
        const Poly num = product14 + product23;
        Poly den = p2;
        den *= p4;

        const double a0 = den[0];
        for (int k = 0; k <= 4 * n + 1; ++k)
        {
            numerator[k] = static_cast<T>(k <= num.getOrder() ? num[k] / a0 : 0.0);
            denominator[k] = static_cast<T>(k <= den.getOrder() ? den[k] / a0 : 0.0);
        }
    }

protected:
    float latency = 0.0f;
};

} // namespace Pyravin
