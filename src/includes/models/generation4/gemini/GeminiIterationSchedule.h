#pragma once

#include <cstdint>

namespace Pyravin
{

/**
    Iteration control of the Gemini preamp solvers: Newton's method on one sample's node equations,
    first from the linear prediction 2 v[n-1] - v[n-2], then restarted from v[n-1] with a doubled
    iteration budget and a smaller step (9, 18, 36 iterations after the first; step factors 1, 0.72,
    0.5184). Once the budget reaches 40 one more iteration is run and the sample ends with it: a
    converged result is kept, anything else is a failed sample and the solver returns to its idle
    operating point. Every sample runs at most 67 iterations.
*/
struct GeminiIterationSchedule
{
    static constexpr int32_t initialBudget = 9;
    static constexpr int32_t abandonBudget = 40;
    static constexpr double dampingFactor = 0.72;
    /** Convergence bound of every node's update (V), single precision widened to double. */
    static constexpr double tolerance = static_cast<double>(0.001f);

    /**
        Runs one sample. The solver offers predict() (start values from the prediction),
        restart() (start values := the previous accepted sample) and iterate(stepFactor), one
        Newton update scaled by stepFactor that returns whether every undamped update was within
        tolerance. Returns whether the sample converged.
    */
    template <typename Solver>
    static bool run(Solver& solver) noexcept
    {
        solver.predict();
        int32_t budget = initialBudget;
        int32_t iteration = 0;
        double stepFactor = 1.0;
        for (;;)
        {
            if (iteration > budget)
            {
                stepFactor *= dampingFactor;
                solver.restart();
                budget *= 2;
                iteration = 0;
            }
            const bool converged = solver.iterate(stepFactor);
            if (budget >= abandonBudget)
                return converged;
            if (converged)
                return true;
            ++iteration;
        }
    }
};

} // namespace Pyravin
