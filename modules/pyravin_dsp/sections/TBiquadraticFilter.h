#pragma once

#include "pyravin_dsp/polynomials/PolynomialRootFinder.h"
#include "pyravin_dsp/sections/TBaseFilter.h"

#include <algorithm>
#include <cmath>

namespace Pyravin
{

/** Second-order section in direct form I:
    y = b0 x + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2]. */
template <typename T>
class TBiquadraticFilter : public TBaseFilter<T>
{
public:
    TBiquadraticFilter() : TBaseFilter<T>(2, -1) {}

    /** Gain estimate from the analog zeros and poles: B2 times, for each zero-pole pair in the
        root finder's order, the ratio of their magnitudes when above 1. A constant numerator gives
        B0/A0. Roots come from the closed form into stack arrays, so nothing is allocated. */
    T getGain() const noexcept override
    {
        const T* A = this->analogA;
        const T* B = this->analogB;
        if (B[2] == T(0) && B[1] == T(0))
            return B[0] / A[0];

        const bool quadraticNumerator = B[2] != T(0);
        ComplexNumber<T> zeros[2], poles[2];
        findSectionRoots(B, quadraticNumerator ? 2 : 1, zeros);
        findSectionRoots(A, this->order, poles);

        const T f = std::max(T(1), zeros[0].abs() / poles[0].abs());
        const T h = quadraticNumerator ? std::max(T(1), zeros[1].abs() / poles[1].abs()) : T(1);
        return quadraticNumerator ? f * h * B[2] : f * h;
    }

    T getGainAtFrequency(T w, bool inDecibels) const noexcept override
    {
        const T a0 = this->digitalA[0];
        const T beta0 = this->digitalB[0] / a0, beta1 = this->digitalB[1] / a0,
                beta2 = this->digitalB[2] / a0;
        const T alpha1 = this->digitalA[1] / a0, alpha2 = this->digitalA[2] / a0;
        const T sinHalf = std::sin(w * T(0.5));
        const T phi = sinHalf * sinHalf * T(4);
        const T sumB = beta0 + beta1 + beta2;
        const T sumA = T(1) + alpha1 + alpha2;
        const T numerator =
            sumB * sumB + phi * (beta0 * beta2 * phi - T(4) * beta0 * beta2 - beta1 * (beta0 + beta2));
        const T denominator = sumA * sumA + phi * (alpha2 * phi - T(4) * alpha2 - alpha1 * (T(1) + alpha2));
        const T level = T(10) * std::log10(numerator) - T(10) * std::log10(denominator);
        return inDecibels ? level : std::pow(T(10), level * T(0.05));
    }

    T process(T x) noexcept override
    {
        T* xm = this->inputMemory;
        T* ym = this->outputMemory;
        const T* a = this->digitalA;
        const T* b = this->digitalB;
        const T y = ((b[0] * x + b[1] * xm[1]) + b[2] * xm[2]) - a[1] * ym[1] - a[2] * ym[2];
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
        const T b0 = this->digitalB[0], b1 = this->digitalB[1], b2 = this->digitalB[2];
        const T a1 = this->digitalA[1], a2 = this->digitalA[2];
        T x1 = this->inputMemory[1], x2 = this->inputMemory[2];
        T y1 = this->outputMemory[1], y2 = this->outputMemory[2];
        for (int i = 0; i < count; ++i)
        {
            const T x = in[i];
            const T y = ((b0 * x + b1 * x1) + b2 * x2) - a1 * y1 - a2 * y2;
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

private:
    /** The roots of a polynomial of degree at most 2 as the allocating finder would return them
        (entries without a root are 0). The copy keeps the coefficients untouched. */
    static void findSectionRoots(const T* coefficients, int degree, ComplexNumber<T>* roots) noexcept
    {
        T copy[3] = {coefficients[0], coefficients[1], coefficients[2]};
        int effectiveDegree = degree;
        while (effectiveDegree > 0 && copy[effectiveDegree] == T(0))
            --effectiveDegree;
        PolynomialRootFinder::findroot(copy, roots, effectiveDegree);
    }
};

} // namespace Pyravin
