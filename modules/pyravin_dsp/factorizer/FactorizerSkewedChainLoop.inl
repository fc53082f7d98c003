// The skewed cascade loop on four double lanes. Included inside a namespace of FactorizerSkewedChain.cpp
// after a target pragma of at least AVX2 and after <immintrin.h>, once per instruction set; with
// PYRAVIN_SKEWED_CHAIN_EVEX_LOOP set, after one of AVX-512VL. No include guard on purpose.

/** Lane `Lane` (0 to 3) of a vector as a scalar. */
template <int Lane>
inline double laneOf(__m256d v) noexcept
{
    const __m128d half = Lane < 2 ? _mm256_castpd256_pd128(v) : _mm256_extractf128_pd(v, 1);
    return Lane % 2 == 0 ? _mm_cvtsd_f64(half) : _mm_cvtsd_f64(_mm_unpackhi_pd(half, half));
}

/** A cascade of Count sections in NV vectors of four lanes. Step k runs section s on sample k - 2 s:
    its input is the output section s - 1 gave two steps before, one lane up (lane 0 takes in[k]). */
template <int Count>
struct SkewedChain
{
    static constexpr int NV = (Count + 3) / 4;
    static constexpr int last = Count - 1;
    static constexpr int delay = 2 * last;

    __m256d b0[NV], b1[NV], nb2[NV], a1[NV], a2[NV], m2[NV], laneDelay[NV];
    __m256d x1[NV], x2[NV], y1[NV], y2[NV];
    /** Outputs of the previous two steps of every lane, active or not, for the steps at the block's
        ends, where a lane that is not yet or no longer on a sample keeps its memories. */
    __m256d h1[NV], h2[NV];

    explicit SkewedChain(const FactorizerSkewedChainLanes& lanes) noexcept
    {
#pragma GCC unroll 4
        for (int v = 0; v < NV; ++v)
        {
            const int o = 4 * v;
            b0[v] = _mm256_load_pd(lanes.b0 + o);
            b1[v] = _mm256_load_pd(lanes.b1 + o);
            nb2[v] = _mm256_load_pd(lanes.nb2 + o);
            a1[v] = _mm256_load_pd(lanes.a1 + o);
            a2[v] = _mm256_load_pd(lanes.a2 + o);
            m2[v] = _mm256_castsi256_pd(
                _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.secondOrderMask + o)));
            laneDelay[v] = _mm256_set_pd(2.0 * (o + 3), 2.0 * (o + 2), 2.0 * (o + 1), 2.0 * o);
            x1[v] = _mm256_load_pd(lanes.x1 + o);
            x2[v] = _mm256_load_pd(lanes.x2 + o);
            y1[v] = _mm256_load_pd(lanes.y1 + o);
            y2[v] = _mm256_load_pd(lanes.y2 + o);
            h1[v] = _mm256_setzero_pd();
            h2[v] = _mm256_setzero_pd();
        }
    }

    void store(FactorizerSkewedChainLanes& lanes) const noexcept
    {
#pragma GCC unroll 4
        for (int v = 0; v < NV; ++v)
        {
            _mm256_store_pd(lanes.x1 + 4 * v, x1[v]);
            _mm256_store_pd(lanes.x2 + 4 * v, x2[v]);
            _mm256_store_pd(lanes.y1 + 4 * v, y1[v]);
            _mm256_store_pd(lanes.y2 + 4 * v, y2[v]);
        }
    }

    /** The inputs of every lane: the previous outputs `from` moved one lane up, lane 0 taking input. */
    static void shiftIn(const __m256d* from, __m256d input, __m256d* x) noexcept
    {
#if PYRAVIN_SKEWED_CHAIN_EVEX_LOOP
        // One lane alignment a vector: the top lane of the vector below (or the input) enters lane 0.
        x[0] = _mm256_castsi256_pd(
            _mm256_alignr_epi64(_mm256_castpd_si256(from[0]), _mm256_castpd_si256(input), 3));
#pragma GCC unroll 4
        for (int v = 1; v < NV; ++v)
            x[v] = _mm256_castsi256_pd(
                _mm256_alignr_epi64(_mm256_castpd_si256(from[v]), _mm256_castpd_si256(from[v - 1]), 3));
#else
        __m256d rotated[NV];
#pragma GCC unroll 4
        for (int v = 0; v < NV; ++v)
            rotated[v] = _mm256_permute4x64_pd(from[v], 0x93);
        x[0] = _mm256_blend_pd(rotated[0], input, 1);
#pragma GCC unroll 4
        for (int v = 1; v < NV; ++v)
            x[v] = _mm256_blend_pd(rotated[v], rotated[v - 1], 1);
#endif
    }

    __m256d section(int v, __m256d x) const noexcept
    {
        __m256d t = _mm256_add_pd(_mm256_mul_pd(b0[v], x), _mm256_mul_pd(b1[v], x1[v]));
        t = _mm256_sub_pd(t, _mm256_mul_pd(nb2[v], _mm256_and_pd(x2[v], m2[v])));
        t = _mm256_sub_pd(t, _mm256_mul_pd(a1[v], y1[v]));
        return _mm256_sub_pd(t, _mm256_mul_pd(a2[v], _mm256_and_pd(y2[v], m2[v])));
    }

    /** A step with every lane on a sample: the outputs of two steps back are the lanes' y2. */
    double step(double input) noexcept
    {
        __m256d x[NV];
        shiftIn(y2, _mm256_set1_pd(input), x);
#pragma GCC unroll 4
        for (int v = 0; v < NV; ++v)
        {
            const __m256d y = section(v, x[v]);
            x2[v] = x1[v];
            x1[v] = x[v];
            y2[v] = y1[v];
            y1[v] = y;
        }
        return laneOf<last % 4>(y1[last / 4]);
    }

    /** A step at the block's ends: lanes off the block [0, n) keep their memories. */
    double maskedStep(int k, int n, double input) noexcept
    {
        __m256d x[NV];
        shiftIn(h2, _mm256_set1_pd(input), x);
        const __m256d position = _mm256_set1_pd(static_cast<double>(k));
        const __m256d length = _mm256_set1_pd(static_cast<double>(n));
#pragma GCC unroll 4
        for (int v = 0; v < NV; ++v)
        {
            const __m256d sample = _mm256_sub_pd(position, laneDelay[v]);
            const __m256d active = _mm256_and_pd(_mm256_cmp_pd(sample, _mm256_setzero_pd(), _CMP_GE_OQ),
                                                 _mm256_cmp_pd(sample, length, _CMP_LT_OQ));
            const __m256d y = section(v, x[v]);
            x2[v] = _mm256_blendv_pd(x2[v], x1[v], active);
            x1[v] = _mm256_blendv_pd(x1[v], x[v], active);
            y2[v] = _mm256_blendv_pd(y2[v], y1[v], active);
            y1[v] = _mm256_blendv_pd(y1[v], y, active);
            h2[v] = h1[v];
            h1[v] = y;
        }
        return laneOf<last % 4>(h1[last / 4]);
    }

    void run(const double* in, double* out, int n) noexcept
    {
        runWith([in](int k) { return in[k]; }, [out](int i, double y) { out[i] = y; }, n);
    }

    /** The loop over a block of n samples with its input and output as calls: input(k) gives sample k
        (called once a sample, in order, so it may run a recurrence of its own that then overlaps the
        cascade's), output(i, y) takes output sample i (also once a sample, in order). */
    template <typename Input, typename Output>
    [[gnu::always_inline]] void runWith(Input&& input, Output&& output, int n) noexcept
    {
        int k = 0;
        for (; k < delay; ++k)
        {
            const double y = maskedStep(k, n, k < n ? input(k) : 0.0);
            if (k - delay >= 0)
                output(k - delay, y);
        }
        if (k < n)
        {
            for (; k < n; ++k)
                output(k - delay, step(input(k)));
#pragma GCC unroll 4
            for (int v = 0; v < NV; ++v)
            {
                h1[v] = y1[v];
                h2[v] = y2[v];
            }
        }
        for (; k < n + delay; ++k)
        {
            const double y = maskedStep(k, n, k < n ? input(k) : 0.0);
            if (k - delay >= 0)
                output(k - delay, y);
        }
    }
};

template <int Count>
void runSkewed(FactorizerSkewedChainLanes& lanes, const double* in, double* out, int n) noexcept
{
    SkewedChain<Count> chain(lanes);
    chain.run(in, out, n);
    chain.store(lanes);
}

template <int... Counts>
void runSkewedCount(FactorizerSkewedChainLanes& lanes, int count, const double* in, double* out, int n,
                    std::integer_sequence<int, Counts...>) noexcept
{
    static_cast<void>(((count == Counts + 2 && (runSkewed<Counts + 2>(lanes, in, out, n), true)) || ...));
}
