// The skewed two-stage passes on 128-bit pairs (path A, path B) of doubles. Included inside a namespace of
// PolyphaseIIRSkewedPasses.cpp once per instruction set, after <emmintrin.h> (and after a target pragma for
// the wider encodings). No include guard on purpose.

/** The N all-pass sections of one stage on one channel with their memories in registers, run skewed: on
    every step section s takes the output section s - 1 gave on the step before (section 0 the stage's
    input) and works y = c (x - y1) + x1, so the sections of one step do not wait on each other. */
template <int N>
struct SkewedSections
{
    __m128d c[N], x1[N], y1[N];

    void load(const PolyphaseIIRSkewedStage& stage) noexcept
    {
        for (int s = 0; s < N; ++s)
        {
            c[s] = _mm_load_pd(stage.coefficients + 2 * s);
            y1[s] = _mm_load_pd(stage.outputs + 2 * s);
        }
        // Section s's previous input is section s - 1's previous output.
        x1[0] = _mm_load_pd(stage.inputs);
        for (int s = 1; s < N; ++s)
            x1[s] = y1[s - 1];
    }

    void store(const PolyphaseIIRSkewedStage& stage) const noexcept
    {
        for (int s = 0; s < N; ++s)
        {
            _mm_store_pd(stage.inputs + 2 * s, x1[s]);
            _mm_store_pd(stage.outputs + 2 * s, y1[s]);
        }
    }

    /** Half of path B's last output of the last section. */
    double halfLastB() const noexcept { return 0.5 * _mm_cvtsd_f64(_mm_unpackhi_pd(y1[N - 1], y1[N - 1])); }

    /** One step of sections First to Last (the others keep their memories); returns section Last's output. */
    template <int First, int Last>
    __m128d step(__m128d x) noexcept
    {
        stepSections<First, Last>(x, std::make_integer_sequence<int, Last - First + 1>{});
        return y1[Last];
    }

private:
    // The last section first, so that each section reads its neighbour's output of the step before.
    template <int First, int Last, int... I>
    void stepSections(__m128d x, std::integer_sequence<int, I...>) noexcept
    {
        (section<Last - I>(x), ...);
    }

    template <int S>
    void section(__m128d x) noexcept
    {
        __m128d in = x;
        if constexpr (S > 0)
            in = y1[S - 1];
        const __m128d y = _mm_add_pd(_mm_mul_pd(c[S], _mm_sub_pd(in, y1[S])), x1[S]);
        x1[S] = in;
        y1[S] = y;
    }
};

constexpr int firstOf(int a, int b) noexcept
{
    return a < b ? a : b;
}

/** Upwards: lower step k takes input sample k, its section s on sample k - s; its last section gives the
    pair of sample k - D, which is middle samples 2(k - D) and 2(k - D) + 1. Upper step j takes middle
    sample j, its section s on j - s, and its last section gives output pair j - E. A block has D steps where
    the lower stage fills, R where the upper one fills, the full steps, and D then E steps where they empty.
 */
template <int N0, int N1, int C>
struct SkewedUp
{
    static constexpr int D = N0 - 1;
    static constexpr int E = N1 - 1;
    static constexpr int R = (E + 1) / 2;
    static constexpr int minimumLength = D + R;

    SkewedSections<N0> low[C];
    SkewedSections<N1> high[C];
    const double* const* ins;
    double* const* outs;
    int n;

    void run() noexcept
    {
        lowerFilling(std::make_integer_sequence<int, D>{});
        upperFilling(std::make_integer_sequence<int, R>{});
        for (int k = D + R; k < n; ++k)
            for (int ch = 0; ch < C; ++ch)
                both<0, E, E>(ch, k);
        lowerEmptying(std::make_integer_sequence<int, D>{});
        upperEmptying(std::make_integer_sequence<int, E>{});
    }

private:
    /** Lower step k on sections First to Last and, from the step its last section runs, the two upper
        steps for the pair it gives. */
    template <int First, int UpperLast0, int UpperLast1, int UpperFirst = 0>
    void both(int ch, int k) noexcept
    {
        __m128d x = _mm_setzero_pd();
        if constexpr (First == 0)
            x = _mm_set1_pd(ins[ch][k]);
        const __m128d pair = low[ch].template step<First, D>(x);
        const int j = 2 * (k - D);
        upper<UpperFirst, UpperLast0>(ch, j, _mm_unpacklo_pd(pair, pair));
        upper<UpperFirst, UpperLast1>(ch, j + 1, _mm_unpackhi_pd(pair, pair));
    }

    template <int First, int Last>
    void upper(int ch, int j, __m128d x) noexcept
    {
        const __m128d y = high[ch].template step<First, Last>(x);
        if constexpr (Last == E)
            _mm_store_pd(outs[ch] + 2 * (j - E), y);
    }

    template <int... K>
    void lowerFilling(std::integer_sequence<int, K...>) noexcept
    {
        (fillLower<K>(), ...);
    }
    template <int K>
    void fillLower() noexcept
    {
        for (int ch = 0; ch < C; ++ch)
            low[ch].template step<0, K>(_mm_set1_pd(ins[ch][K]));
    }

    template <int... I>
    void upperFilling(std::integer_sequence<int, I...>) noexcept
    {
        (fillUpper<I>(), ...);
    }
    template <int I>
    void fillUpper() noexcept
    {
        for (int ch = 0; ch < C; ++ch)
            both<0, firstOf(2 * I, E), firstOf(2 * I + 1, E)>(ch, D + I);
    }

    template <int... I>
    void lowerEmptying(std::integer_sequence<int, I...>) noexcept
    {
        (emptyLower<I>(), ...);
    }
    template <int I>
    void emptyLower() noexcept
    {
        for (int ch = 0; ch < C; ++ch)
            both<I + 1, E, E>(ch, n + I);
    }

    template <int... I>
    void upperEmptying(std::integer_sequence<int, I...>) noexcept
    {
        (emptyUpper<I>(), ...);
    }
    template <int I>
    void emptyUpper() noexcept
    {
        for (int ch = 0; ch < C; ++ch)
            upper<I + 1, E>(ch, 2 * n + I, _mm_setzero_pd());
    }
};

/** Downwards: upper step j takes input pair j, its section s on pair j - s, and its last section gives
    middle sample j - E (half of path A plus half of path B of the pair before). Lower step q takes middle
    samples 2q and 2q + 1 as soon as both exist, its section s on q - s, and its last section gives output
    sample q - D. */
template <int N0, int N1, int C>
struct SkewedDown
{
    static constexpr int D = N0 - 1;
    static constexpr int E = N1 - 1;
    /** Upper steps after the last full pair of steps: the odd one left over when E is odd, and E emptying. */
    static constexpr int tail = E + E % 2;
    static constexpr int minimumLength = D + tail / 2;

    SkewedSections<N0> low[C];
    SkewedSections<N1> high[C];
    const double* const* ins;
    double* const* outs;
    int n;
    double previousHigh[C], previousLow[C];
    double middle[C][2];

    void run() noexcept
    {
        for (int ch = 0; ch < C; ++ch)
        {
            previousHigh[ch] = high[ch].halfLastB();
            previousLow[ch] = low[ch].halfLastB();
        }
        upperFilling(std::make_integer_sequence<int, E>{});
        lowerFilling(std::make_integer_sequence<int, D>{});
        const int fullEnd = n - tail / 2;
        for (int q = D; q < fullEnd; ++q)
            for (int ch = 0; ch < C; ++ch)
                unit<D>(ch, q);
        upperEmptying(std::make_integer_sequence<int, tail>{});
        lowerEmptying(std::make_integer_sequence<int, D>{});
    }

private:
    template <int First, int Last, int Odd>
    void upper(int ch, int j) noexcept
    {
        __m128d x = _mm_setzero_pd();
        if constexpr (First == 0)
            x = _mm_load_pd(ins[ch] + 2 * j);
        const __m128d y = high[ch].template step<First, Last>(x);
        if constexpr (Last == E)
        {
            const __m128d scaled = _mm_mul_pd(y, _mm_set1_pd(0.5));
            middle[ch][Odd] = _mm_cvtsd_f64(scaled) + previousHigh[ch];
            previousHigh[ch] = _mm_cvtsd_f64(_mm_unpackhi_pd(scaled, scaled));
        }
    }

    template <int First, int Last>
    void lower(int ch, int q) noexcept
    {
        __m128d x = _mm_setzero_pd();
        if constexpr (First == 0)
            x = _mm_setr_pd(middle[ch][0], middle[ch][1]);
        const __m128d y = low[ch].template step<First, Last>(x);
        if constexpr (Last == D)
        {
            const __m128d scaled = _mm_mul_pd(y, _mm_set1_pd(0.5));
            outs[ch][q - D] = _mm_cvtsd_f64(scaled) + previousLow[ch];
            previousLow[ch] = _mm_cvtsd_f64(_mm_unpackhi_pd(scaled, scaled));
        }
    }

    /** The two full upper steps that give middle samples 2q and 2q + 1, then lower step q. */
    template <int LowerLast>
    void unit(int ch, int q) noexcept
    {
        upper<0, E, 0>(ch, 2 * q + E);
        upper<0, E, 1>(ch, 2 * q + E + 1);
        lower<0, LowerLast>(ch, q);
    }

    template <int... J>
    void upperFilling(std::integer_sequence<int, J...>) noexcept
    {
        (fillUpper<J>(), ...);
    }
    template <int J>
    void fillUpper() noexcept
    {
        for (int ch = 0; ch < C; ++ch)
            upper<0, J, 0>(ch, J);
    }

    template <int... Q>
    void lowerFilling(std::integer_sequence<int, Q...>) noexcept
    {
        (fillLower<Q>(), ...);
    }
    template <int Q>
    void fillLower() noexcept
    {
        for (int ch = 0; ch < C; ++ch)
            unit<Q>(ch, Q);
    }

    // Tail step t is upper step 2n - E % 2 + t, which gives middle sample 2n - E % 2 - E + t: odd when t is.
    template <int... T>
    void upperEmptying(std::integer_sequence<int, T...>) noexcept
    {
        (emptyUpper<T>(), ...);
    }
    template <int T>
    void emptyUpper() noexcept
    {
        constexpr int first = T - E % 2 + 1 > 0 ? T - E % 2 + 1 : 0;
        for (int ch = 0; ch < C; ++ch)
        {
            upper<first, E, T % 2>(ch, 2 * n - E % 2 + T);
            if constexpr (T % 2 == 1)
                lower<0, D>(ch, n + (T - tail - 1) / 2);
        }
    }

    template <int... I>
    void lowerEmptying(std::integer_sequence<int, I...>) noexcept
    {
        (emptyLower<I>(), ...);
    }
    template <int I>
    void emptyLower() noexcept
    {
        for (int ch = 0; ch < C; ++ch)
            lower<I + 1, D>(ch, n + I);
    }
};

template <int N0, int N1, int C>
void runUpFor(const PolyphaseIIRSkewedStage* lower, const PolyphaseIIRSkewedStage* upper,
              const double* const* ins, double* const* outs, int n) noexcept
{
    SkewedUp<N0, N1, C> pass;
    for (int ch = 0; ch < C; ++ch)
    {
        pass.low[ch].load(lower[ch]);
        pass.high[ch].load(upper[ch]);
    }
    pass.ins = ins;
    pass.outs = outs;
    pass.n = n;
    pass.run();
    for (int ch = 0; ch < C; ++ch)
    {
        pass.low[ch].store(lower[ch]);
        pass.high[ch].store(upper[ch]);
    }
}

template <int N0, int N1, int C>
void runDownFor(const PolyphaseIIRSkewedStage* lower, const PolyphaseIIRSkewedStage* upper,
                const double* const* ins, double* const* outs, int n) noexcept
{
    SkewedDown<N0, N1, C> pass;
    for (int ch = 0; ch < C; ++ch)
    {
        pass.low[ch].load(lower[ch]);
        pass.high[ch].load(upper[ch]);
    }
    pass.ins = ins;
    pass.outs = outs;
    pass.n = n;
    pass.run();
    for (int ch = 0; ch < C; ++ch)
    {
        pass.low[ch].store(lower[ch]);
        pass.high[ch].store(upper[ch]);
    }
}

/** Runs the pass for one of the covered shapes; the caller has checked counts, channels and length. */
template <bool up>
void runShape(int lowerCount, int channels, const PolyphaseIIRSkewedStage* lower,
              const PolyphaseIIRSkewedStage* upper, const double* const* ins, double* const* outs,
              int n) noexcept
{
    if (lowerCount == 8)
    {
        if (channels == 1)
            up ? runUpFor<8, 4, 1>(lower, upper, ins, outs, n)
               : runDownFor<8, 4, 1>(lower, upper, ins, outs, n);
        else
            up ? runUpFor<8, 4, 2>(lower, upper, ins, outs, n)
               : runDownFor<8, 4, 2>(lower, upper, ins, outs, n);
    }
    else
    {
        if (channels == 1)
            up ? runUpFor<4, 2, 1>(lower, upper, ins, outs, n)
               : runDownFor<4, 2, 1>(lower, upper, ins, outs, n);
        else
            up ? runUpFor<4, 2, 2>(lower, upper, ins, outs, n)
               : runDownFor<4, 2, 2>(lower, upper, ins, outs, n);
    }
}
