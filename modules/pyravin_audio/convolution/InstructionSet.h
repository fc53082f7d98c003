#pragma once

namespace Pyravin
{

/** Vector width a DSP class template is built for: Scalar runs one value at a time, SSE runs 128-bit
    vectors of four floats (available on every x86-64 processor). */
enum class InstructionSet : int
{
    Scalar = 0,
    SSE = 1
};

} // namespace Pyravin
