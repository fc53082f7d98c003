// Four double lanes of a PackedType<double, InstructionSet::SSE2Pair> in one 256-bit register, with the
// operations the Gemini solve sources ask of their vector type V: + - * / and unary -, broadcast, load,
// loadHalves, store, within, nonNegativeOrZero, squareRoot and selectBelow. Included inside a namespace of
// the including file, after a target pragma of at least AVX and after <immintrin.h>, once per instruction
// set, with Packed naming PackedType<double, InstructionSet::SSE2Pair> in scope. No include guard on
// purpose.

/** Four double lanes in one 256-bit register, lane k being element k of a Packed. */
struct V
{
    __m256d v;

    V() noexcept = default; // V() (value-initialised) is 0; a plain declaration leaves it unset
    explicit V(double value) noexcept : v(_mm256_set1_pd(value)) {}
    V(__m256d lanes) noexcept : v(lanes) {}
};

inline V operator+(V a, V b) noexcept
{
    return {_mm256_add_pd(a.v, b.v)};
}
inline V operator-(V a, V b) noexcept
{
    return {_mm256_sub_pd(a.v, b.v)};
}
inline V operator*(V a, V b) noexcept
{
    return {_mm256_mul_pd(a.v, b.v)};
}
inline V operator/(V a, V b) noexcept
{
    return {_mm256_div_pd(a.v, b.v)};
}
/** The sign flipped, written so that the compiler can fold it into a neighbouring subtraction. */
inline V operator-(V a) noexcept
{
    return {-a.v};
}
inline V& operator-=(V& a, V b) noexcept
{
    return a = a - b;
}
inline V broadcast(double value) noexcept
{
    return {_mm256_set1_pd(value)};
}
inline V load(const Packed& p) noexcept
{
    return {_mm256_load_pd(reinterpret_cast<const double*>(&p))};
}
/** Two 128-bit loads joined: each is forwarded from a 128-bit store, where one 256-bit load would stall. */
inline V loadHalves(const Packed& p) noexcept
{
    return {_mm256_insertf128_pd(_mm256_castpd128_pd256(p.low), p.high, 1)};
}
inline void store(const V& a, Packed& p) noexcept
{
    _mm256_store_pd(reinterpret_cast<double*>(&p), a.v);
}
inline bool within(const V& d, double tolerance) noexcept
{
    const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), d.v);
    return _mm256_movemask_pd(_mm256_cmp_pd(magnitude, _mm256_set1_pd(tolerance), _CMP_LE_OQ)) == 15;
}
/** max(a, +0) in each lane, +0 for a NaN (the maximum instruction returns its second operand then). */
inline V nonNegativeOrZero(const V& a) noexcept
{
    return {_mm256_max_pd(a.v, _mm256_setzero_pd())};
}
inline V squareRoot(const V& a) noexcept
{
    return {_mm256_sqrt_pd(a.v)};
}
inline V selectBelow(const V& x, const V& limit, const V& below, const V& otherwise) noexcept
{
    return {_mm256_blendv_pd(otherwise.v, below.v, _mm256_cmp_pd(x.v, limit.v, _CMP_LT_OQ))};
}
