#pragma once

// Sections of a source file compiled for a wider instruction set than the build's baseline: the forms a
// run-time choice (ProcessorFeatures) picks among. Neither section contracts multiplies and adds into fused
// ones, so every form rounds as the baseline does. Write PYRAVIN_BEGIN_..._SECTION before the section's
// definitions and the matching PYRAVIN_END_..._SECTION after them; a section may add optimisation
// pragmas of its own in between.

#if defined(__clang__)
#define PYRAVIN_BEGIN_AVX2_SECTION                                                                           \
    _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define PYRAVIN_END_AVX2_SECTION _Pragma("clang attribute pop")
#elif defined(__GNUC__)
#define PYRAVIN_BEGIN_AVX2_SECTION                                                                           \
    _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")") _Pragma("GCC optimize(\"fp-contract=off\")")
#define PYRAVIN_END_AVX2_SECTION _Pragma("GCC pop_options")

/** AVX-512 foundation and VL on 256-bit vectors (32 registers); GCC builds only. */
#define PYRAVIN_BEGIN_AVX512VL_SECTION                                                                       \
    _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,avx512f,avx512vl\")")                             \
        _Pragma("GCC optimize(\"fp-contract=off\")")
#define PYRAVIN_END_AVX512VL_SECTION _Pragma("GCC pop_options")
#endif
