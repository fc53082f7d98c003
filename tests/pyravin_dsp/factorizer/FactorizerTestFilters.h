#pragma once

#include "pyravin_dsp/factorizer/FilterFactorizerWrapper.h"
#include "pyravin_dsp/filters/ParametricIIRFilter.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace Pyravin::FactorizerTest
{

/** Analog coefficients, lowest power of s first. */
using Coefficients = std::vector<double>;

/** A filter whose analog coefficients a test writes directly (lowest power of s first); its one
    parameter, when set, scales the numerator by the parameter value. */
template <int N>
class AnalogFilter : public ParametricIIRFilter<double, N, 1>
{
public:
    AnalogFilter(float rate, const Coefficients& b, const Coefficients& a)
        : ParametricIIRFilter<double, N, 1>(rate)
    {
        set(b, a);
        std::copy(std::begin(this->analogB), std::end(this->analogB), std::begin(baseNumerator));
    }

    void set(const Coefficients& b, const Coefficients& a)
    {
        std::fill(std::begin(this->analogB), std::end(this->analogB), 0.0);
        std::fill(std::begin(this->analogA), std::end(this->analogA), 0.0);
        std::copy(b.begin(), b.end(), std::begin(this->analogB));
        std::copy(a.begin(), a.end(), std::begin(this->analogA));
    }

    void onParameterValueChange() noexcept override
    {
        for (int i = 0; i <= N; ++i)
            this->analogB[i] = baseNumerator[i] * static_cast<double>(this->parameters[0]);
    }

private:
    double baseNumerator[N + 1] = {};
};

/** Fourth-order low-pass: a resonance at 1 kHz whose quality factor follows the parameter (0.2 + 2p:
    real poles below 0.5, a conjugate pair above), times a fixed first-order pair at 300 Hz and 5 kHz. */
class ResonanceFilter : public ParametricIIRFilter<double, 4, 1>
{
public:
    explicit ResonanceFilter(float rate) : ParametricIIRFilter<double, 4, 1>(rate)
    {
        onParameterValueChange();
    }

    void onParameterValueChange() noexcept override
    {
        const double w = 2.0 * std::numbers::pi * 1000.0;
        const double q = 0.2 + 2.0 * static_cast<double>(parameters[0]);
        const double p1 = 2.0 * std::numbers::pi * 300.0;
        const double p2 = 2.0 * std::numbers::pi * 5000.0;
        // (s^2 + (w/q) s + w^2) (s + p1) (s + p2), numerator w^2 p1 p2.
        const double r[3] = {w * w, w / q, 1.0};
        const double f[3] = {p1 * p2, p1 + p2, 1.0};
        std::fill(std::begin(analogA), std::end(analogA), 0.0);
        std::fill(std::begin(analogB), std::end(analogB), 0.0);
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                analogA[i + k] += r[i] * f[k];
        analogB[0] = w * w * p1 * p2;
        updateDigitalCoefficients();
    }
};

template <typename Filter, int N = Filter::order>
using Wrapper = FilterFactorizerWrapper<double, Filter, N>;

/** A wrapper built as every owner in the system builds one. */
template <typename Filter, typename... Args>
std::unique_ptr<Wrapper<Filter>> makeWrapper(Args&&... args)
{
    using W = Wrapper<Filter>;
    return std::make_unique<W>(AutoPointer<Filter, ObjectAllocator>(new Filter(std::forward<Args>(args)...)),
                               W::AssociateFF, W::SortAscending, W::TransferMemory, W::LinearCrossfade,
                               1000.0, false);
}

} // namespace Pyravin::FactorizerTest
