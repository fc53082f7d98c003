// The lane of a one-circuit netlist solve, a plain double, with the lane operations
// GeminiNetlistSolve.inl uses. Included ahead of it into each namespace that builds the scalar solve, so
// each build (baseline, or under another target) gets its own copy.

using W = double;
using GeminiLaneOperations::allWithin;
using GeminiLaneOperations::atLeast;
using GeminiLaneOperations::keepWhereAtLeast;
using GeminiLaneOperations::keepWherePositive;
inline double broadcast(double value) noexcept
{
    return value;
}
inline double load(const double& value) noexcept
{
    return value;
}
inline void store(double value, double& stored) noexcept
{
    stored = value;
}
