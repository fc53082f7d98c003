#pragma once

#include "pyravin_core/containers/AutoPointer.h"
#include "pyravin_core/memory/AlignedVector.h"
#include "pyravin_dsp/filters/BaseIIRFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Pyravin
{

/** Stands in for a parametric IIR filter and glides its controls to their targets in
    exponential steps, p += c (target - p), one redesign every interval samples, so that a turned
    knob does not make the filter jump. Owners write targets[i] and set active; the smoother turns
    itself off once every control is within the threshold of its target. */
template <typename T, typename Filter>
class FilterParameterChangeSmoother : public BaseIIRFilter<T>
{
public:
    FilterParameterChangeSmoother(AutoPointer<Filter> filterToOwn, float thresholdValue,
                                  float coefficientValue)
        : BaseIIRFilter<T>(44100.0f), filter(filterToOwn.release()), threshold(thresholdValue),
          coefficient(coefficientValue)
    {
        numTargets = Filter::numParams;
        targets.resize(numTargets);
        for (int i = 0; i < numTargets; ++i)
            targets[i] = filter->parameters[i];
        updateInterval();
    }

    ~FilterParameterChangeSmoother() override { delete filter; }

    FilterParameterChangeSmoother(const FilterParameterChangeSmoother&) = delete;
    FilterParameterChangeSmoother& operator=(const FilterParameterChangeSmoother&) = delete;

    float getSampleRate() const noexcept override { return filter->getSampleRate(); }

    void setSampleRate(float newSampleRate) noexcept override
    {
        filter->setSampleRate(newSampleRate);
        updateInterval();
    }

    void resetMemory() noexcept override { filter->resetMemory(); }

    T process(T x) noexcept override
    {
        if (active)
        {
            if (counter % static_cast<uint64_t>(interval) == 0)
                step();
            ++counter;
        }
        return filter->process(x);
    }

    void process(const T* in, T* out, int count) noexcept override
    {
        for (int i = 0; i < count; ++i)
            out[i] = process(in[i]);
    }

    void getDigitalImpulseResponse(T* out, int length, float rate) const override
    {
        filter->getDigitalImpulseResponse(out, length, rate);
    }

    Filter* getFilter() const noexcept { return filter; }

    int32_t getInterval() const noexcept { return interval; }
    uint64_t getCounter() const noexcept { return counter; }

private:
    Filter* filter;

public:
    bool active = false;

private:
    uint64_t counter = 0;
    int32_t interval = 1;
    float threshold;
    float coefficient;

public:
    Vector<float> targets;

private:
    int32_t numTargets = 0;

    void updateInterval() noexcept
    {
        interval = std::max(1, static_cast<int32_t>(filter->getSampleRate() / 44100.0f));
    }

    void step() noexcept
    {
        bool arrived = true;
        const float c = coefficient;
        for (int i = 0; i < numTargets; ++i)
        {
            const float p = (1.0f - c) * filter->parameters[i] + c * targets[i];
            filter->setParameter(i, p, false);
            if (std::abs(p - targets[i]) > threshold)
                arrived = false;
        }
        filter->onParameterValueChange();
        if (arrived)
            active = false;
    }
};

} // namespace Pyravin
