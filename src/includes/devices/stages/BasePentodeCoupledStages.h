#pragma once

#include "pyravin_dsp/filters/DCFilter.h"

namespace Pyravin
{

/**
    Base of coupled output stages: the sample rate and the DC-blocking filter at the
    output, whose default memory holds the idle state so that a reset returns to idle.
*/
class BasePentodeCoupledStages
{
public:
    BasePentodeCoupledStages() noexcept : outputFilter(1.0, 44100.0) {}
    virtual ~BasePentodeCoupledStages() = default;

    BasePentodeCoupledStages(const BasePentodeCoupledStages&) = delete;
    BasePentodeCoupledStages& operator=(const BasePentodeCoupledStages&) = delete;

    virtual void setSampleRate(double rate) noexcept
    {
        sampleRate = rate;
        samplePeriod = 1.0 / rate;
        outputFilter.setSampleRate(rate);
    }

    virtual void resetMemory() noexcept
    {
        outputFilter.resetMemory();
        onMemoryReset();
    }

    virtual void setCurrentStateAsDefault() noexcept { outputFilter.setCurrentStateAsDefault(); }
    virtual void onMemoryReset() noexcept {}

protected:
    double sampleRate = 44100.0;
    double samplePeriod = 1.0 / 44100.0;
    DCFilter outputFilter;
};

} // namespace Pyravin
