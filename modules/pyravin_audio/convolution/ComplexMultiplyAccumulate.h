#pragma once

#include "pyravin_dsp/simd/InstructionSet.h"

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#define PYRAVIN_CONVOLUTION_HAS_SSE 1
#endif

namespace Pyravin
{

/** out = acc + x * h over n complex values held as split real and imaginary arrays:
    (a + ib)(c + id) adds ac - bd to the real part and ad + bc to the imaginary part. out may be acc.
    The SSE form needs 16-byte aligned arrays and works on four bins per operation, the remaining
    n mod 4 bins one by one. */
template <InstructionSet IS>
struct ComplexMultiplyAccumulate
{
    static void run(float* outRe, float* outIm, const float* accRe, const float* accIm, const float* xRe,
                    const float* xIm, const float* hRe, const float* hIm, int n) noexcept
    {
        int k = 0;
#if PYRAVIN_CONVOLUTION_HAS_SSE
        if constexpr (IS == InstructionSet::SSE2)
        {
            for (; k + 4 <= n; k += 4)
            {
                const __m128 a = _mm_load_ps(xRe + k);
                const __m128 b = _mm_load_ps(xIm + k);
                const __m128 c = _mm_load_ps(hRe + k);
                const __m128 d = _mm_load_ps(hIm + k);
                const __m128 re = _mm_sub_ps(_mm_mul_ps(a, c), _mm_mul_ps(b, d));
                const __m128 im = _mm_add_ps(_mm_mul_ps(a, d), _mm_mul_ps(b, c));
                _mm_store_ps(outRe + k, _mm_add_ps(_mm_load_ps(accRe + k), re));
                _mm_store_ps(outIm + k, _mm_add_ps(_mm_load_ps(accIm + k), im));
            }
        }
#endif
        for (; k < n; ++k)
        {
            const float a = xRe[k], b = xIm[k], c = hRe[k], d = hIm[k];
            outRe[k] = accRe[k] + (a * c - b * d);
            outIm[k] = accIm[k] + (a * d + b * c);
        }
    }
};

} // namespace Pyravin
