#pragma once

namespace Pyravin::ProcessorFeatures
{

// What the processor runs, for choosing among the instruction-set forms of a loop at run time. The runtime
// reads the processor's features before any constructor runs, and each question is one load and a bit test:
// no lock and no first-use guard, so the audio thread may ask. False on other architectures.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
inline bool hasAvx() noexcept
{
    return __builtin_cpu_supports("avx");
}
inline bool hasAvx2() noexcept
{
    return __builtin_cpu_supports("avx2");
}
/** AVX2 with fused multiply-add. */
inline bool hasAvx2Fma() noexcept
{
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
/** AVX-512 foundation with the 128- and 256-bit forms (VL): 32 vector registers for 256-bit code. */
inline bool hasAvx512VL() noexcept
{
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
}
/** The four-operand fused multiply-add of some older AMD processors. */
inline bool hasFma4() noexcept
{
    return __builtin_cpu_supports("fma4");
}
#else
inline bool hasAvx() noexcept
{
    return false;
}
inline bool hasAvx2() noexcept
{
    return false;
}
inline bool hasAvx2Fma() noexcept
{
    return false;
}
inline bool hasAvx512VL() noexcept
{
    return false;
}
inline bool hasFma4() noexcept
{
    return false;
}
#endif

} // namespace Pyravin::ProcessorFeatures
