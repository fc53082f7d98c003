#pragma once

#include "pyravin_dsp/filters/BaseIIRFilter.h"
#include "pyravin_dsp/filters/TDFII.h"
#include "pyravin_dsp/filters/ZTransform.h"

namespace Pyravin
{

/** A linear filter designed as an analog transfer function B(s)/A(s) and run as a digital IIR
    filter: the concrete filter writes analogA and analogB (lowest power of s first) and calls
    updateDigitalCoefficients, which discretises them by the bilinear transform at the current
    rate into digitalA and digitalB (powers of z^-1). Structure realises the digital filter
    (transposed direct form II or direct form I). A change of coefficients or of sample rate
    keeps the filter's memory. */
template <typename T, int Order, template <typename> class Structure = TDFII, int Method = BilinearTransform>
class IIRFilter : public BaseIIRFilter<T>
{
    static_assert(Order >= 1 && Order <= 16, "IIR filters have an order of 1 to 16");

public:
    static constexpr int order = Order;

    explicit IIRFilter(float sampleRate) : BaseIIRFilter<T>(sampleRate), structure(Order) {}

    void setSampleRate(float rate) noexcept override
    {
        if (rate == this->getSampleRate())
            return;
        this->sampleRate = rate;
        updateDigitalCoefficients();
    }

    void resetMemory() noexcept override { structure.resetMemory(); }

    T process(T x) noexcept override { return structure.template process<Order>(x, digitalA, digitalB); }

    void process(const T* in, T* out, int count) noexcept override
    {
        if (count > 0)
            structure.template process<Order>(in, out, count, digitalA, digitalB);
    }

    void getDigitalImpulseResponse(T* out, int length, float rate) const override
    {
        T a[Order + 1], b[Order + 1];
        if (rate == this->getSampleRate())
        {
            for (int i = 0; i <= Order; ++i)
            {
                a[i] = digitalA[i];
                b[i] = digitalB[i];
            }
        }
        else
        {
            discretise(rate, a, b);
        }

        Structure<T> scratch(Order);
        for (int n = 0; n < length; ++n)
            out[n] = scratch.template process<Order>(n == 0 ? T(1) : T(0), a, b);
    }

    T analogA[Order + 1] = {};
    T analogB[Order + 1] = {};
    T digitalA[Order + 1] = {};
    T digitalB[Order + 1] = {};
    Structure<T> structure;

protected:
    /** Discretises the analog coefficients at the current rate and tells the listeners. */
    void updateDigitalCoefficients() noexcept
    {
        discretise(this->getSampleRate(), digitalA, digitalB);
        for (int i = 0; i < this->listeners.size(); ++i)
            this->listeners[i]->onCoefficientsChange(this, analogA, analogB, digitalA, digitalB, Order);
    }

private:
    void discretise(float rate, T* a, T* b) const noexcept
    {
        constexpr int bodyOrder = Order <= 6 ? Order : 16;
        ZTransform<Method>::template bilinearTransform<T, bodyOrder>(rate, analogA, analogB, a, b, Order);
    }
};

} // namespace Pyravin
