#pragma once

namespace Pyravin
{

/** The vector width a DSP class template is built for. Every template that takes one uses these values. */
enum class InstructionSet : int
{
    /** One value at a time. */
    Scalar = 0,
    /** One 128-bit SSE2 vector (every x86-64 processor has it): two doubles or four floats side by side. */
    SSE2 = 1,
    /** Four double lanes held in two 128-bit SSE2 vectors: the four-lane circuit solvers. A solver built for
        it may still run a wider form chosen at run time on processors that have one (see the solver). */
    SSE2Pair = 2
};

} // namespace Pyravin
