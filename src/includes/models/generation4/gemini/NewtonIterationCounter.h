#pragma once

#include <cstdint>

namespace Pyravin
{

/**
    Running totals of a per-sample Newton solver: samples solved (converged or given up) and the Newton
    iterations they took, restarts included. The solver adds to them on the audio thread; read them there or
    while the processor is not running (the model benchmark reports iterations per sample from them).
*/
struct NewtonIterationCounts
{
    uint64_t samples = 0;
    uint64_t iterations = 0;

    /** Adds another solver's counts, for a model that sums its solvers. */
    NewtonIterationCounts& operator+=(const NewtonIterationCounts& other) noexcept
    {
        samples += other.samples;
        iterations += other.iterations;
        return *this;
    }

    double getIterationsPerSample() const noexcept
    {
        return samples == 0 ? 0.0 : static_cast<double>(iterations) / static_cast<double>(samples);
    }
};

/** A model whose circuit is solved by Newton iteration, able to say how many iterations it has run. */
class NewtonIterationCounter
{
public:
    virtual ~NewtonIterationCounter() = default;

    /** The counts of every Newton solver of the model since it was built. */
    virtual NewtonIterationCounts getNewtonIterationCounts() const noexcept = 0;
};

} // namespace Pyravin
