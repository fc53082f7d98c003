// The skewed two-stage passes on pairs (path A, path B) of doubles. Included inside a namespace of
// PolyphaseIIRSkewedPasses.cpp once per instruction set, after <immintrin.h> (and after a target pragma for
// the wider encodings, with PYRAVIN_SKEWED_PASSES_WIDE set where 256-bit vectors may be used). No include
// guard on purpose.

#ifndef PYRAVIN_SKEWED_INLINE
// Every step is inlined into its pass so that the section memories stay in registers.
#define PYRAVIN_SKEWED_INLINE [[gnu::always_inline]] inline
#endif

/** One channel per vector: paths A and B of a section side by side in 128 bits. */
struct OneChannel
{
    using V = __m128d;
    static constexpr int channels = 1;

    PYRAVIN_SKEWED_INLINE static V add(V a, V b) noexcept { return _mm_add_pd(a, b); }
    PYRAVIN_SKEWED_INLINE static V sub(V a, V b) noexcept { return _mm_sub_pd(a, b); }
    PYRAVIN_SKEWED_INLINE static V mul(V a, V b) noexcept { return _mm_mul_pd(a, b); }
    PYRAVIN_SKEWED_INLINE static V half() noexcept { return _mm_set1_pd(0.5); }
    PYRAVIN_SKEWED_INLINE static V zero() noexcept { return _mm_setzero_pd(); }
    /** Path A's value on both paths of each channel, and path B's. */
    PYRAVIN_SKEWED_INLINE static V pathA(V v) noexcept { return _mm_unpacklo_pd(v, v); }
    PYRAVIN_SKEWED_INLINE static V pathB(V v) noexcept { return _mm_unpackhi_pd(v, v); }
    /** Path A of a and path A of b as one pair per channel. */
    PYRAVIN_SKEWED_INLINE static V pairOfPathsA(V a, V b) noexcept { return _mm_unpacklo_pd(a, b); }

    PYRAVIN_SKEWED_INLINE static V load(const double* const* p, int offset) noexcept
    {
        return _mm_load_pd(p[0] + offset);
    }
    PYRAVIN_SKEWED_INLINE static void store(double* const* p, int offset, V v) noexcept
    {
        _mm_store_pd(p[0] + offset, v);
    }
    PYRAVIN_SKEWED_INLINE static V broadcast(const double* const* p, int index) noexcept
    {
        return _mm_set1_pd(p[0][index]);
    }
    PYRAVIN_SKEWED_INLINE static void storePathA(double* const* p, int index, V v) noexcept
    {
        p[0][index] = _mm_cvtsd_f64(v);
    }
};

#if PYRAVIN_SKEWED_PASSES_WIDE
/** Two channels per vector: the pair of channel 0 in the low 128 bits, channel 1's in the high ones. */
struct TwoChannels
{
    using V = __m256d;
    static constexpr int channels = 2;

    PYRAVIN_SKEWED_INLINE static V add(V a, V b) noexcept { return _mm256_add_pd(a, b); }
    PYRAVIN_SKEWED_INLINE static V sub(V a, V b) noexcept { return _mm256_sub_pd(a, b); }
    PYRAVIN_SKEWED_INLINE static V mul(V a, V b) noexcept { return _mm256_mul_pd(a, b); }
    PYRAVIN_SKEWED_INLINE static V half() noexcept { return _mm256_set1_pd(0.5); }
    PYRAVIN_SKEWED_INLINE static V zero() noexcept { return _mm256_setzero_pd(); }
    PYRAVIN_SKEWED_INLINE static V pathA(V v) noexcept { return _mm256_unpacklo_pd(v, v); }
    PYRAVIN_SKEWED_INLINE static V pathB(V v) noexcept { return _mm256_unpackhi_pd(v, v); }
    PYRAVIN_SKEWED_INLINE static V pairOfPathsA(V a, V b) noexcept { return _mm256_unpacklo_pd(a, b); }

    PYRAVIN_SKEWED_INLINE static V load(const double* const* p, int offset) noexcept
    {
        return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(p[0] + offset)),
                                    _mm_load_pd(p[1] + offset), 1);
    }
    PYRAVIN_SKEWED_INLINE static void store(double* const* p, int offset, V v) noexcept
    {
        _mm_store_pd(p[0] + offset, _mm256_castpd256_pd128(v));
        _mm_store_pd(p[1] + offset, _mm256_extractf128_pd(v, 1));
    }
    PYRAVIN_SKEWED_INLINE static V broadcast(const double* const* p, int index) noexcept
    {
        return _mm256_setr_pd(p[0][index], p[0][index], p[1][index], p[1][index]);
    }
    PYRAVIN_SKEWED_INLINE static void storePathA(double* const* p, int index, V v) noexcept
    {
        p[0][index] = _mm256_cvtsd_f64(v);
        p[1][index] = _mm_cvtsd_f64(_mm256_extractf128_pd(v, 1));
    }
};
#endif

/** The N all-pass sections of one stage on the channels of one vector, with their memories in registers,
    run skewed: on every step section s takes the output section s - 1 gave on the step before (section 0
    the stage's input) and works y = c (x - y1) + x1, so the sections of one step do not wait on each
    other. */
template <int N, typename Lanes>
struct SkewedSections
{
    using V = typename Lanes::V;
    V c[N], x1[N], y1[N];

    PYRAVIN_SKEWED_INLINE void load(const PolyphaseIIRSkewedStage* stages) noexcept
    {
        const double* coefficients[Lanes::channels];
        const double* inputs[Lanes::channels];
        const double* outputs[Lanes::channels];
        for (int ch = 0; ch < Lanes::channels; ++ch)
        {
            coefficients[ch] = stages[ch].coefficients;
            inputs[ch] = stages[ch].inputs;
            outputs[ch] = stages[ch].outputs;
        }
        for (int s = 0; s < N; ++s)
        {
            c[s] = Lanes::load(coefficients, 2 * s);
            y1[s] = Lanes::load(outputs, 2 * s);
        }
        // Section s's previous input is section s - 1's previous output.
        x1[0] = Lanes::load(inputs, 0);
        for (int s = 1; s < N; ++s)
            x1[s] = y1[s - 1];
    }

    PYRAVIN_SKEWED_INLINE void store(const PolyphaseIIRSkewedStage* stages) const noexcept
    {
        double* inputs[Lanes::channels];
        double* outputs[Lanes::channels];
        for (int ch = 0; ch < Lanes::channels; ++ch)
        {
            inputs[ch] = stages[ch].inputs;
            outputs[ch] = stages[ch].outputs;
        }
        for (int s = 0; s < N; ++s)
        {
            Lanes::store(inputs, 2 * s, x1[s]);
            Lanes::store(outputs, 2 * s, y1[s]);
        }
    }

    /** Half of path B's last output of the last section, in path A's place. */
    PYRAVIN_SKEWED_INLINE V halfLastB() const noexcept
    {
        return Lanes::pathB(Lanes::mul(y1[N - 1], Lanes::half()));
    }

    /** One step of sections First to Last (the others keep their memories); returns section Last's output. */
    template <int First, int Last>
    PYRAVIN_SKEWED_INLINE V step(V x) noexcept
    {
        stepSections<First, Last>(x, std::make_integer_sequence<int, Last - First + 1>{});
        return y1[Last];
    }

private:
    // The last section first, so that each section reads its neighbour's output of the step before.
    template <int First, int Last, int... I>
    PYRAVIN_SKEWED_INLINE void stepSections(V x, std::integer_sequence<int, I...>) noexcept
    {
        (section<Last - I>(x), ...);
    }

    template <int S>
    PYRAVIN_SKEWED_INLINE void section(V x) noexcept
    {
        V in = x;
        if constexpr (S > 0)
            in = y1[S - 1];
        const V y = Lanes::add(Lanes::mul(c[S], Lanes::sub(in, y1[S])), x1[S]);
        x1[S] = in;
        y1[S] = y;
    }
};

/** Full steps run in turns of this many: enough for the register allocator to rotate the memories. */
constexpr int stepsPerTurn = 2;

constexpr int firstOf(int a, int b) noexcept
{
    return a < b ? a : b;
}

/** Upwards: lower step k takes input sample k, its section s on sample k - s; its last section gives the
    pair of sample k - D, which is middle samples 2(k - D) and 2(k - D) + 1. Upper step j takes middle
    sample j, its section s on j - s, and its last section gives output pair j - E. A block has D steps where
    the lower stage fills, R where the upper one fills, the full steps, and D then E steps where they empty.
    G vectors of Lanes::channels channels each run side by side. */
template <int N0, int N1, typename Lanes, int G>
struct SkewedUp
{
    using V = typename Lanes::V;
    static constexpr int D = N0 - 1;
    static constexpr int E = N1 - 1;
    static constexpr int R = (E + 1) / 2;
    static constexpr int minimumLength = D + R;

    SkewedSections<N0, Lanes> low[G];
    SkewedSections<N1, Lanes> high[G];
    const double* ins[G * Lanes::channels];
    double* outs[G * Lanes::channels];
    int n;

    PYRAVIN_SKEWED_INLINE void run() noexcept
    {
        lowerFilling(std::make_integer_sequence<int, D>{});
        upperFilling(std::make_integer_sequence<int, R>{});
        // Several steps per turn, so that the registers of one step's inputs and outputs swap roles without
        // moves.
        int k = D + R;
        for (; k + stepsPerTurn <= n; k += stepsPerTurn)
            fullSteps(k, std::make_integer_sequence<int, stepsPerTurn>{});
        for (; k < n; ++k)
            fullSteps(k, std::make_integer_sequence<int, 1>{});
        lowerEmptying(std::make_integer_sequence<int, D>{});
        upperEmptying(std::make_integer_sequence<int, E>{});
    }

private:
    template <int... U>
    PYRAVIN_SKEWED_INLINE void fullSteps(int k, std::integer_sequence<int, U...>) noexcept
    {
        (fullStep(k + U), ...);
    }
    PYRAVIN_SKEWED_INLINE void fullStep(int k) noexcept
    {
        for (int g = 0; g < G; ++g)
            both<0, E, E>(g, k);
    }

    /** Lower step k on sections First to D and the two upper steps for the pair its last section gives. */
    template <int First, int UpperLast0, int UpperLast1>
    PYRAVIN_SKEWED_INLINE void both(int g, int k) noexcept
    {
        V x = Lanes::zero();
        if constexpr (First == 0)
            x = Lanes::broadcast(ins + g * Lanes::channels, k);
        const V pair = low[g].template step<First, D>(x);
        const int j = 2 * (k - D);
        upper<0, UpperLast0>(g, j, Lanes::pathA(pair));
        upper<0, UpperLast1>(g, j + 1, Lanes::pathB(pair));
    }

    template <int First, int Last>
    PYRAVIN_SKEWED_INLINE void upper(int g, int j, V x) noexcept
    {
        const V y = high[g].template step<First, Last>(x);
        if constexpr (Last == E)
            Lanes::store(outs + g * Lanes::channels, 2 * (j - E), y);
    }

    template <int... K>
    PYRAVIN_SKEWED_INLINE void lowerFilling(std::integer_sequence<int, K...>) noexcept
    {
        (fillLower<K>(), ...);
    }
    template <int K>
    PYRAVIN_SKEWED_INLINE void fillLower() noexcept
    {
        for (int g = 0; g < G; ++g)
            low[g].template step<0, K>(Lanes::broadcast(ins + g * Lanes::channels, K));
    }

    template <int... I>
    PYRAVIN_SKEWED_INLINE void upperFilling(std::integer_sequence<int, I...>) noexcept
    {
        (fillUpper<I>(), ...);
    }
    template <int I>
    PYRAVIN_SKEWED_INLINE void fillUpper() noexcept
    {
        for (int g = 0; g < G; ++g)
            both<0, firstOf(2 * I, E), firstOf(2 * I + 1, E)>(g, D + I);
    }

    template <int... I>
    PYRAVIN_SKEWED_INLINE void lowerEmptying(std::integer_sequence<int, I...>) noexcept
    {
        (emptyLower<I>(), ...);
    }
    template <int I>
    PYRAVIN_SKEWED_INLINE void emptyLower() noexcept
    {
        for (int g = 0; g < G; ++g)
            both<I + 1, E, E>(g, n + I);
    }

    template <int... I>
    PYRAVIN_SKEWED_INLINE void upperEmptying(std::integer_sequence<int, I...>) noexcept
    {
        (emptyUpper<I>(), ...);
    }
    template <int I>
    PYRAVIN_SKEWED_INLINE void emptyUpper() noexcept
    {
        for (int g = 0; g < G; ++g)
            upper<I + 1, E>(g, 2 * n + I, Lanes::zero());
    }
};

/** Downwards: upper step j takes input pair j, its section s on pair j - s, and its last section gives
    middle sample j - E (half of path A plus half of path B of the pair before). Lower step q takes middle
    samples 2q and 2q + 1 as soon as both exist, its section s on q - s, and its last section gives output
    sample q - D. Values that belong to one channel travel in path A's place of that channel's pair. */
template <int N0, int N1, typename Lanes, int G>
struct SkewedDown
{
    using V = typename Lanes::V;
    static constexpr int D = N0 - 1;
    static constexpr int E = N1 - 1;
    /** Upper steps after the last full pair of steps: the odd one left over when E is odd, and E emptying. */
    static constexpr int tail = E + E % 2;
    static constexpr int minimumLength = D + tail / 2;

    SkewedSections<N0, Lanes> low[G];
    SkewedSections<N1, Lanes> high[G];
    const double* ins[G * Lanes::channels];
    double* outs[G * Lanes::channels];
    int n;
    V previousHigh[G], previousLow[G];
    V middle[G][2];

    PYRAVIN_SKEWED_INLINE void run() noexcept
    {
        for (int g = 0; g < G; ++g)
        {
            previousHigh[g] = high[g].halfLastB();
            previousLow[g] = low[g].halfLastB();
        }
        upperFilling(std::make_integer_sequence<int, E>{});
        lowerFilling(std::make_integer_sequence<int, D>{});
        const int fullEnd = n - tail / 2;
        int q = D;
        for (; q + stepsPerTurn <= fullEnd; q += stepsPerTurn)
            fullUnits(q, std::make_integer_sequence<int, stepsPerTurn>{});
        for (; q < fullEnd; ++q)
            fullUnits(q, std::make_integer_sequence<int, 1>{});
        upperEmptying(std::make_integer_sequence<int, tail>{});
        lowerEmptying(std::make_integer_sequence<int, D>{});
    }

private:
    template <int... U>
    PYRAVIN_SKEWED_INLINE void fullUnits(int q, std::integer_sequence<int, U...>) noexcept
    {
        (fullUnit(q + U), ...);
    }
    PYRAVIN_SKEWED_INLINE void fullUnit(int q) noexcept
    {
        for (int g = 0; g < G; ++g)
            unit<D>(g, q);
    }

    template <int First, int Last, int Odd>
    PYRAVIN_SKEWED_INLINE void upper(int g, int j) noexcept
    {
        V x = Lanes::zero();
        if constexpr (First == 0)
            x = Lanes::load(ins + g * Lanes::channels, 2 * j);
        const V y = high[g].template step<First, Last>(x);
        if constexpr (Last == E)
        {
            const V scaled = Lanes::mul(y, Lanes::half());
            middle[g][Odd] = Lanes::add(scaled, previousHigh[g]);
            previousHigh[g] = Lanes::pathB(scaled);
        }
    }

    template <int First, int Last>
    PYRAVIN_SKEWED_INLINE void lower(int g, int q) noexcept
    {
        V x = Lanes::zero();
        if constexpr (First == 0)
            x = Lanes::pairOfPathsA(middle[g][0], middle[g][1]);
        const V y = low[g].template step<First, Last>(x);
        if constexpr (Last == D)
        {
            const V scaled = Lanes::mul(y, Lanes::half());
            Lanes::storePathA(outs + g * Lanes::channels, q - D, Lanes::add(scaled, previousLow[g]));
            previousLow[g] = Lanes::pathB(scaled);
        }
    }

    /** The two full upper steps that give middle samples 2q and 2q + 1, then lower step q. */
    template <int LowerLast>
    PYRAVIN_SKEWED_INLINE void unit(int g, int q) noexcept
    {
        upper<0, E, 0>(g, 2 * q + E);
        upper<0, E, 1>(g, 2 * q + E + 1);
        lower<0, LowerLast>(g, q);
    }

    template <int... J>
    PYRAVIN_SKEWED_INLINE void upperFilling(std::integer_sequence<int, J...>) noexcept
    {
        (fillUpper<J>(), ...);
    }
    template <int J>
    PYRAVIN_SKEWED_INLINE void fillUpper() noexcept
    {
        for (int g = 0; g < G; ++g)
            upper<0, J, 0>(g, J);
    }

    template <int... Q>
    PYRAVIN_SKEWED_INLINE void lowerFilling(std::integer_sequence<int, Q...>) noexcept
    {
        (fillLower<Q>(), ...);
    }
    template <int Q>
    PYRAVIN_SKEWED_INLINE void fillLower() noexcept
    {
        for (int g = 0; g < G; ++g)
            unit<Q>(g, Q);
    }

    // Tail step t is upper step 2n - E % 2 + t, which gives middle sample 2n - E % 2 - E + t: odd when t is.
    template <int... T>
    PYRAVIN_SKEWED_INLINE void upperEmptying(std::integer_sequence<int, T...>) noexcept
    {
        (emptyUpper<T>(), ...);
    }
    template <int T>
    PYRAVIN_SKEWED_INLINE void emptyUpper() noexcept
    {
        constexpr int first = T - E % 2 + 1 > 0 ? T - E % 2 + 1 : 0;
        for (int g = 0; g < G; ++g)
        {
            upper<first, E, T % 2>(g, 2 * n - E % 2 + T);
            if constexpr (T % 2 == 1)
                lower<0, D>(g, n + (T - tail - 1) / 2);
        }
    }

    template <int... I>
    PYRAVIN_SKEWED_INLINE void lowerEmptying(std::integer_sequence<int, I...>) noexcept
    {
        (emptyLower<I>(), ...);
    }
    template <int I>
    PYRAVIN_SKEWED_INLINE void emptyLower() noexcept
    {
        for (int g = 0; g < G; ++g)
            lower<I + 1, D>(g, n + I);
    }
};

/** Loads the memories of every channel, runs the pass and stores them back. */
template <template <int, int, typename, int> class Pass, int N0, int N1, typename Lanes, int G>
void runWith(const PolyphaseIIRSkewedStage* lower, const PolyphaseIIRSkewedStage* upper,
             const double* const* ins, double* const* outs, int n) noexcept
{
    Pass<N0, N1, Lanes, G> pass;
    for (int g = 0; g < G; ++g)
    {
        pass.low[g].load(lower + g * Lanes::channels);
        pass.high[g].load(upper + g * Lanes::channels);
    }
    for (int ch = 0; ch < G * Lanes::channels; ++ch)
    {
        pass.ins[ch] = ins[ch];
        pass.outs[ch] = outs[ch];
    }
    pass.n = n;
    pass.run();
    for (int g = 0; g < G; ++g)
    {
        pass.low[g].store(lower + g * Lanes::channels);
        pass.high[g].store(upper + g * Lanes::channels);
    }
}

/** Runs the pass for one of the covered shapes; the caller has checked counts, channels and length. Two
    channels share 256-bit vectors where the instruction set has them. */
template <template <int, int, typename, int> class Pass>
void runShape(int lowerCount, int channels, const PolyphaseIIRSkewedStage* lower,
              const PolyphaseIIRSkewedStage* upper, const double* const* ins, double* const* outs,
              int n) noexcept
{
#if PYRAVIN_SKEWED_PASSES_WIDE
    using Stereo = TwoChannels;
    constexpr int stereoVectors = 1;
#else
    using Stereo = OneChannel;
    constexpr int stereoVectors = 2;
#endif
    if (lowerCount == 8)
    {
        if (channels == 1)
            runWith<Pass, 8, 4, OneChannel, 1>(lower, upper, ins, outs, n);
        else
            runWith<Pass, 8, 4, Stereo, stereoVectors>(lower, upper, ins, outs, n);
    }
    else
    {
        if (channels == 1)
            runWith<Pass, 4, 2, OneChannel, 1>(lower, upper, ins, outs, n);
        else
            runWith<Pass, 4, 2, Stereo, stereoVectors>(lower, upper, ins, outs, n);
    }
}

template <bool up>
void runDirection(int lowerCount, int channels, const PolyphaseIIRSkewedStage* lower,
                  const PolyphaseIIRSkewedStage* upper, const double* const* ins, double* const* outs,
                  int n) noexcept
{
    if constexpr (up)
        runShape<SkewedUp>(lowerCount, channels, lower, upper, ins, outs, n);
    else
        runShape<SkewedDown>(lowerCount, channels, lower, upper, ins, outs, n);
}
