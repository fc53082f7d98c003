#pragma once

#include "pyravin_audio/dynamics/EnvelopeDetector.h"

namespace Pyravin
{

/** Peak meter ballistics: jumps to any input above the envelope, falls with the one-pole time constant. */
template <typename T>
class PeakDetector : public EnvelopeDetector<T>
{
public:
    using EnvelopeDetector<T>::EnvelopeDetector;
    using EnvelopeDetector<T>::process;

    T process(T x) noexcept override { return step(x, this->memory); }

    T process(T x, T& state) noexcept override { return step(x, state); }

    /** The level meters' block: the same steps, without a virtual call per sample. */
    void rectifyAndProcess(const T* input, int count) noexcept override
    {
        T state = this->memory;
        for (int i = 0; i < count; ++i)
            step(std::abs(input[i]), state);
        this->memory = state;
    }
    using EnvelopeDetector<T>::rectifyAndProcess;

private:
    T step(T x, T& state) const noexcept
    {
        if (x > state)
            state = x;
        else
            state += (x - state) * this->coefficient;
        return state;
    }
};

} // namespace Pyravin
