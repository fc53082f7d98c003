// The GE-7's skewed cascade loop on four double lanes. Included inside a namespace of
// BossGE7SkewedCascade.cpp after a target pragma of at least AVX2 and after <immintrin.h>, once per
// instruction set. No include guard on purpose.

template <int Lane>
inline double laneOf(__m256d v) noexcept
{
    const __m128d half = Lane < 2 ? _mm256_castpd256_pd128(v) : _mm256_extractf128_pd(v, 1);
    return Lane % 2 == 0 ? _mm_cvtsd_f64(half) : _mm_cvtsd_f64(_mm_unpackhi_pd(half, half));
}

template <int Count>
struct SkewedCascade
{
    static constexpr int NV = (Count + 3) / 4;
    static constexpr int last = Count - 1;
    static constexpr int delay = last;

    __m256d b0[NV], b1[NV], b2[NV], a1[NV], a2[NV], laneDelay[NV];
    __m256d s0[NV], s1[NV], y[NV];

    explicit SkewedCascade(const BossGE7SkewedLanes& lanes) noexcept
    {
#pragma GCC unroll 4
        for (int v = 0; v < NV; ++v)
        {
            const int o = 4 * v;
            b0[v] = _mm256_load_pd(lanes.b0 + o);
            b1[v] = _mm256_load_pd(lanes.b1 + o);
            b2[v] = _mm256_load_pd(lanes.b2 + o);
            a1[v] = _mm256_load_pd(lanes.a1 + o);
            a2[v] = _mm256_load_pd(lanes.a2 + o);
            s0[v] = _mm256_load_pd(lanes.s0 + o);
            s1[v] = _mm256_load_pd(lanes.s1 + o);
            laneDelay[v] = _mm256_set_pd(o + 3.0, o + 2.0, o + 1.0, o + 0.0);
            y[v] = _mm256_setzero_pd();
        }
    }

    void store(BossGE7SkewedLanes& lanes) const noexcept
    {
#pragma GCC unroll 4
        for (int v = 0; v < NV; ++v)
        {
            _mm256_store_pd(lanes.s0 + 4 * v, s0[v]);
            _mm256_store_pd(lanes.s1 + 4 * v, s1[v]);
        }
    }

    /** The inputs of every lane: the previous step's outputs one lane up, lane 0 taking input. */
    void shiftIn(__m256d input, __m256d* x) const noexcept
    {
        __m256d rotated[NV];
#pragma GCC unroll 4
        for (int v = 0; v < NV; ++v)
            rotated[v] = _mm256_permute4x64_pd(y[v], 0x93);
        x[0] = _mm256_blend_pd(rotated[0], input, 1);
#pragma GCC unroll 4
        for (int v = 1; v < NV; ++v)
            x[v] = _mm256_blend_pd(rotated[v], rotated[v - 1], 1);
    }

    double step(double input) noexcept
    {
        __m256d x[NV];
        shiftIn(_mm256_set1_pd(input), x);
#pragma GCC unroll 4
        for (int v = 0; v < NV; ++v)
        {
            const __m256d out = _mm256_add_pd(_mm256_mul_pd(b0[v], x[v]), s0[v]);
            s0[v] =
                _mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(b1[v], x[v]), s1[v]), _mm256_mul_pd(a1[v], out));
            s1[v] = _mm256_sub_pd(_mm256_mul_pd(b2[v], x[v]), _mm256_mul_pd(a2[v], out));
            y[v] = out;
        }
        return laneOf<last % 4>(y[last / 4]);
    }

    /** A step at the block's ends: lanes off the block [0, n) keep their states. */
    double maskedStep(int k, int n, double input) noexcept
    {
        __m256d x[NV];
        shiftIn(_mm256_set1_pd(input), x);
        const __m256d position = _mm256_set1_pd(static_cast<double>(k));
        const __m256d length = _mm256_set1_pd(static_cast<double>(n));
#pragma GCC unroll 4
        for (int v = 0; v < NV; ++v)
        {
            const __m256d sample = _mm256_sub_pd(position, laneDelay[v]);
            const __m256d active = _mm256_and_pd(_mm256_cmp_pd(sample, _mm256_setzero_pd(), _CMP_GE_OQ),
                                                 _mm256_cmp_pd(sample, length, _CMP_LT_OQ));
            const __m256d out = _mm256_add_pd(_mm256_mul_pd(b0[v], x[v]), s0[v]);
            const __m256d next0 =
                _mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(b1[v], x[v]), s1[v]), _mm256_mul_pd(a1[v], out));
            const __m256d next1 = _mm256_sub_pd(_mm256_mul_pd(b2[v], x[v]), _mm256_mul_pd(a2[v], out));
            s0[v] = _mm256_blendv_pd(s0[v], next0, active);
            s1[v] = _mm256_blendv_pd(s1[v], next1, active);
            y[v] = out;
        }
        return laneOf<last % 4>(y[last / 4]);
    }

    void run(const double* in, double* out, int n) noexcept
    {
        int k = 0;
        for (; k < delay; ++k)
            maskedStep(k, n, k < n ? in[k] : 0.0);
        for (; k < n; ++k)
            out[k - delay] = step(in[k]);
        for (; k < n + delay; ++k)
        {
            const double value = maskedStep(k, n, k < n ? in[k] : 0.0);
            if (k >= delay)
                out[k - delay] = value;
        }
    }
};

template <int Count>
void runSkewed(BossGE7SkewedLanes& lanes, const double* in, double* out, int n) noexcept
{
    SkewedCascade<Count> cascade(lanes);
    cascade.run(in, out, n);
    cascade.store(lanes);
}

template <int... Counts>
void runSkewedCount(BossGE7SkewedLanes& lanes, int count, const double* in, double* out, int n,
                    std::integer_sequence<int, Counts...>) noexcept
{
    static_cast<void>(((count == Counts + 2 && (runSkewed<Counts + 2>(lanes, in, out, n), true)) || ...));
}
