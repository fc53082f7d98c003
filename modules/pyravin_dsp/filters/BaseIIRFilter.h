#pragma once

#include "pyravin_core/containers/PointersArray.h"

namespace Pyravin
{

/** Common interface of the IIR filters and of the wrappers that stand in for them. */
template <typename T>
class BaseIIRFilter
{
public:
    /** Told after every discretisation, with the filter's four coefficient arrays. */
    class CoefficentsChangeListener
    {
    public:
        virtual ~CoefficentsChangeListener() = default;
        virtual void onCoefficientsChange(BaseIIRFilter* filter, const T* analogA, const T* analogB,
                                          const T* digitalA, const T* digitalB, int order) = 0;
    };

    explicit BaseIIRFilter(float sampleRateHz) : sampleRate(sampleRateHz) {}
    virtual ~BaseIIRFilter() = default;

    virtual float getSampleRate() const noexcept { return sampleRate; }
    virtual void setSampleRate(float newSampleRate) noexcept { sampleRate = newSampleRate; }
    virtual void setBlockSize(int) noexcept {}
    virtual void resetMemory() noexcept = 0;
    virtual T process(T x) noexcept = 0;

    virtual void process(const T* in, T* out, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
            out[i] = process(in[i]);
    }

    /** Writes the first length samples of the impulse response of the filter designed at the
        given rate, without touching the filter's coefficients or memory. Allocates. */
    virtual void getDigitalImpulseResponse(T* out, int length, float rate) const = 0;

    void addListener(CoefficentsChangeListener* listener) { listeners.insertLast(listener); }

    void removeListener(CoefficentsChangeListener* listener) { listeners.removeFirstOccurence(listener); }

protected:
    PointersArray<CoefficentsChangeListener> listeners;
    float sampleRate;
};

} // namespace Pyravin
