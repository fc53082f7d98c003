#pragma once

#include <cstdint>

namespace Pyravin
{

/** Collects a stream of samples of type T into a result of type R. */
template <typename T, typename R>
class Accumulator
{
public:
    virtual ~Accumulator() = default;

    virtual void reset() = 0;
    virtual std::int64_t getNumAccumulatedSamples() const = 0;
    virtual void accumulate(const T* samples, int count) = 0;
    virtual void getCurrentValue(R& out) const = 0;
};

} // namespace Pyravin
