#pragma once

#include "pyravin_dsp/sections/TFilterCoefficients.h"

namespace Pyravin
{

/** A section of a factorised filter: its coefficients plus a signal memory of memoryOrder past
    inputs and outputs (entry k holds the value k samples back; entry 0 is unused). First- and
    second-order sections both keep two samples, so memories can be handed between them when a
    cascade is rebuilt. A negative memoryOrder means the section's order. */
template <typename T>
class TBaseFilter : public TFilterCoefficients<T>
{
public:
    TBaseFilter(int sectionOrder, int sectionMemoryOrder)
        : TFilterCoefficients<T>(sectionOrder),
          memoryOrder(sectionMemoryOrder < 0 ? sectionOrder : sectionMemoryOrder)
    {
        if (memoryOrder >= 0)
        {
            inputMemory = new T[static_cast<size_t>(memoryOrder) + 1]();
            outputMemory = new T[static_cast<size_t>(memoryOrder) + 1]();
        }
    }

    ~TBaseFilter() override
    {
        delete[] inputMemory;
        delete[] outputMemory;
    }

    virtual void resetMemory() noexcept
    {
        if (memoryOrder < 0)
            return;
        std::fill_n(inputMemory, memoryOrder + 1, T(0));
        std::fill_n(outputMemory, memoryOrder + 1, T(0));
    }

    /** Copies this section's memoryOrder + 1 entries of both memories from another section,
        whose memory order must be at least as large. */
    virtual void copyMemoryFrom(const TBaseFilter& other) noexcept
    {
        if (memoryOrder < 0)
            return;
        std::copy_n(other.inputMemory, memoryOrder + 1, inputMemory);
        std::copy_n(other.outputMemory, memoryOrder + 1, outputMemory);
    }

    using TFilterCoefficients<T>::toStringLaplace;

    /** The analog transfer function with the gain estimate on the bar. */
    String toStringLaplace() const override
    {
        return this->toStringLaplace(String::valueOf(getGain(), "%f"));
    }

    /** Gain estimate used to spread a cascade's overall gain over its sections. Allocation-free. */
    virtual T getGain() const noexcept = 0;

    /** Magnitude of the digital response at w radians per sample; 0 unless a section defines it. */
    virtual T getGainAtFrequency(T /*w*/, bool /*inDecibels*/) const noexcept { return T(0); }

    virtual T process(T x) noexcept = 0;

    virtual void process(const T* in, T* out, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
            out[i] = process(in[i]);
    }

    T* inputMemory = nullptr;
    T* outputMemory = nullptr;

private:
    int memoryOrder;
};

} // namespace Pyravin
