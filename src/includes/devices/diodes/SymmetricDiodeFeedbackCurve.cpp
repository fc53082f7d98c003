/*
 * Tabulates and checks the voltage v at which a linear conductance and a symmetric diode pair
 * together carry a current b, that is f(v) = g v + Is (exp(k v) - exp(-k v)) = b. build stores the
 * constants, then walks the nodes upward, solving each by Newton's method and fitting one quintic
 * per segment. checkSolutions judges given pairs by the Newton step still left, and polish refines
 * a voltage to the same tolerance. The solvers and checks read the constants, so build has to run
 * first.
 */
#include "devices/diodes/SymmetricDiodeFeedbackCurve.h"

#include "pyravin_core/platform/ProcessorFeatures.h"
#include "pyravin_core/platform/TargetSections.h"

#include <emmintrin.h>
#include <immintrin.h>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// Compiles the eight-lane check only for GCC on x86-64. In other builds checkSolutionsWide
// forwards to the baseline.
#define PYRAVIN_CURVE_AVX512 1
#endif

namespace Pyravin
{

namespace
{
// Bounds both Newton loops, so that they end even if the steps never become small.
constexpr int maxNewtonUpdates = 200;
} // namespace

void SymmetricDiodeFeedbackCurve::slopesAt(double v, double& slope, double& curvature) const noexcept
{
    // dv/db = 1 / f'(v) and d2v/db2 = -f''(v) / f'(v)^3 for the current f(v).
    const double e = std::exp(thermalFactor * v);
    // With positive parameters f'(v) is positive, so the division is defined. At v = 0 the
    // difference e - 1/e vanishes and so does the curvature; above it the curvature is negative,
    // as the voltage grows ever more slowly with the current.
    slope = 1.0 / (conductance + saturationCurrentTimesK * (e + 1.0 / e));
    curvature = -saturationCurrentTimesK * thermalFactor * (e - 1.0 / e) * slope * slope * slope;
}

double SymmetricDiodeFeedbackCurve::solveExactly(double b, double estimate) const noexcept
{
    // From an estimate within about 1e-4 V. Once a step is under 1e-8 V, the error it leaves, about k / 2
    // times its square, is under 1e-15 V.
    double v = estimate;
    for (int update = 0; update < maxNewtonUpdates; ++update)
    {
        const double e = std::exp(thermalFactor * v);
        const double inverseE = 1.0 / e;
        const double f = conductance * v + saturationCurrent * (e - inverseE) - b;
        const double step = f / (conductance + saturationCurrentTimesK * (e + inverseE));
        v -= step;
        // The step is applied before this test, so the last small correction counts too. The
        // negated comparison also leaves the loop when the step is NaN.
        if (!(std::abs(step) > 1e-8))
            break;
    }
    return v;
}

double SymmetricDiodeFeedbackCurve::polish(double b, double v) const noexcept
{
    // From far above the root, where the exponential dominates, a step is only about 1 / k, or
    // 0.05 V for k = 20, so a poor estimate can take many updates. Close to the root the error
    // shrinks quadratically.
    for (int update = 0; update < maxNewtonUpdates; ++update)
    {
        const double e = std::exp(thermalFactor * v);
        const double inverseE = 1.0 / e;
        const double f = conductance * v + saturationCurrent * (e - inverseE) - b;
        const double step = f / (conductance + saturationCurrentTimesK * (e + inverseE));
        v -= step;
        if (!(std::abs(step) > checkTolerance))
            break;
    }
    return v;
}

bool SymmetricDiodeFeedbackCurve::checkSolutions(const double* currents, const double* voltages,
                                                 int count) const noexcept
{
#if PYRAVIN_CURVE_AVX512
    // The compiler's support says nothing about the processor running the program, so the wide
    // path also needs this run-time test.
    if (ProcessorFeatures::hasAvx512VL())
        return checkSolutionsWide(currents, voltages, count);
#endif
    return checkSolutionsBaseline(currents, voltages, count);
}

bool SymmetricDiodeFeedbackCurve::checkSolutionsBaseline(const double* currents, const double* voltages,
                                                         int count) const noexcept
{
    // exponentialPair and stepIsWithinTolerance, two lanes at a time.
    const __m128d signMask = _mm_set1_pd(-0.0);
    const __m128d k = _mm_set1_pd(thermalFactor), g = _mm_set1_pd(conductance);
    const __m128d is = _mm_set1_pd(saturationCurrent), isK = _mm_set1_pd(saturationCurrentTimesK);
    const __m128d tolerance = _mm_set1_pd(checkTolerance);
    const __m128d log2e = _mm_set1_pd(1.4426950408889634), ln2 = _mm_set1_pd(0.6931471805599453);
    // This is 1.5 times 2^52. Adding it to a double of moderate size rounds that to an integer and
    // leaves the integer in the low mantissa bits.
    const __m128d shifter = _mm_set1_pd(6755399441055744.0);
    const __m128d one = _mm_set1_pd(1.0), c2 = _mm_set1_pd(1.0 / 2), c3 = _mm_set1_pd(1.0 / 6),
                  c4 = _mm_set1_pd(1.0 / 24), c5 = _mm_set1_pd(1.0 / 120), c6 = _mm_set1_pd(1.0 / 720),
                  c7 = _mm_set1_pd(1.0 / 5040);
    const __m128i bias = _mm_set1_epi64x(1023), shifterBits = _mm_castpd_si128(shifter);

    int failing = 0;
    int i = 0;
    for (; i + 2 <= count; i += 2)
    {
        // f is odd in v, so a pair and its mirror image give the same result. The test works on
        // magnitudes alone, which keeps the exponent u from being negative.
        const __m128d b = _mm_andnot_pd(signMask, _mm_loadu_pd(currents + i));
        const __m128d v = _mm_andnot_pd(signMask, _mm_loadu_pd(voltages + i));
        const __m128d u = _mm_mul_pd(k, v);
        // Splits exp(u) into 2^n exp(r), n being the integer nearest u / ln 2, so that r stays
        // within about 0.35 of zero. For u = 10, u log2e is 14.43, n is 14 and r is about 0.296.
        const __m128d shifted = _mm_add_pd(_mm_mul_pd(u, log2e), shifter);
        const __m128d r = _mm_sub_pd(u, _mm_mul_pd(_mm_sub_pd(shifted, shifter), ln2));
        const __m128d r2 = _mm_mul_pd(r, r), r4 = _mm_mul_pd(r2, r2);
        // The even and odd terms of the Taylor series up to r^7. Their sum is exp(r) and their
        // difference exp(-r), so one evaluation serves both exponentials without a division.
        const __m128d even = _mm_add_pd(_mm_add_pd(one, _mm_mul_pd(r2, c2)),
                                        _mm_mul_pd(r4, _mm_add_pd(c4, _mm_mul_pd(r2, c6))));
        const __m128d odd = _mm_mul_pd(r, _mm_add_pd(_mm_add_pd(one, _mm_mul_pd(r2, c3)),
                                                     _mm_mul_pd(r4, _mm_add_pd(c5, _mm_mul_pd(r2, c7)))));
        // Subtracting the bit patterns leaves n as an integer. Placed in the exponent field with
        // the bias, it makes 2^n: n = 14 gives the fields 1037 and 1009, for 2^14 and 2^-14. Both
        // scales are normal numbers only up to n = 1022.
        const __m128i exponent = _mm_sub_epi64(_mm_castpd_si128(shifted), shifterBits);
        const __m128d scale = _mm_castsi128_pd(_mm_slli_epi64(_mm_add_epi64(bias, exponent), 52));
        const __m128d inverseScale = _mm_castsi128_pd(_mm_slli_epi64(_mm_sub_epi64(bias, exponent), 52));
        const __m128d e = _mm_mul_pd(_mm_add_pd(even, odd), scale);
        const __m128d inverseE = _mm_mul_pd(_mm_sub_pd(even, odd), inverseScale);
        const __m128d f =
            _mm_sub_pd(_mm_add_pd(_mm_mul_pd(g, v), _mm_mul_pd(is, _mm_sub_pd(e, inverseE))), b);
        const __m128d derivative = _mm_add_pd(g, _mm_mul_pd(isK, _mm_add_pd(e, inverseE)));
        // Compares |f| with tolerance times f' in place of |f| / f' with tolerance, which saves a
        // division and is equivalent because f' is positive. The not-less-or-equal comparison is
        // true for NaN, so a NaN pair fails.
        failing |=
            _mm_movemask_pd(_mm_cmpnle_pd(_mm_andnot_pd(signMask, f), _mm_mul_pd(tolerance, derivative)));
    }
    bool allWithin = failing == 0;
    // An odd count leaves one pair for the scalar test: with 5 pairs the vector loop takes 0 to 3
    // and this takes index 4. A count of zero skips both loops and returns true.
    for (; i < count; ++i)
        allWithin &= stepIsWithinTolerance(std::abs(currents[i]), std::abs(voltages[i]));
    return allWithin;
}

#if PYRAVIN_CURVE_AVX512
// Reached from checkSolutions only after hasAvx512VL() has answered true.
PYRAVIN_BEGIN_AVX512VL_SECTION
bool SymmetricDiodeFeedbackCurve::checkSolutionsWide(const double* currents, const double* voltages,
                                                     int count) const noexcept
{
    // checkSolutions() eight lanes at a time; the lanes past count read as b = v = 0, which passes.
    const __m512d k = _mm512_set1_pd(thermalFactor), g = _mm512_set1_pd(conductance);
    const __m512d is = _mm512_set1_pd(saturationCurrent), isK = _mm512_set1_pd(saturationCurrentTimesK);
    const __m512d tolerance = _mm512_set1_pd(checkTolerance);
    const __m512d log2e = _mm512_set1_pd(1.4426950408889634), ln2 = _mm512_set1_pd(0.6931471805599453);
    const __m512d shifter = _mm512_set1_pd(6755399441055744.0);
    const __m512d one = _mm512_set1_pd(1.0), c2 = _mm512_set1_pd(1.0 / 2), c3 = _mm512_set1_pd(1.0 / 6),
                  c4 = _mm512_set1_pd(1.0 / 24), c5 = _mm512_set1_pd(1.0 / 120),
                  c6 = _mm512_set1_pd(1.0 / 720), c7 = _mm512_set1_pd(1.0 / 5040);
    const __m512i bias = _mm512_set1_epi64(1023), shifterBits = _mm512_castpd_si512(shifter);

    __mmask8 failing = 0;
    for (int i = 0; i < count; i += 8)
    {
        // For 11 pairs the second round has 3 lanes and the mask 7. The masked loads read just the
        // active elements, so nothing past the end of the arrays is touched.
        const int lanes = count - i < 8 ? count - i : 8;
        const __mmask8 active = static_cast<__mmask8>((1u << lanes) - 1u);
        const __m512d b = _mm512_abs_pd(_mm512_maskz_loadu_pd(active, currents + i));
        const __m512d v = _mm512_abs_pd(_mm512_maskz_loadu_pd(active, voltages + i));
        const __m512d u = _mm512_mul_pd(k, v);
        const __m512d shifted = _mm512_add_pd(_mm512_mul_pd(u, log2e), shifter);
        const __m512d r = _mm512_sub_pd(u, _mm512_mul_pd(_mm512_sub_pd(shifted, shifter), ln2));
        const __m512d r2 = _mm512_mul_pd(r, r), r4 = _mm512_mul_pd(r2, r2);
        const __m512d even = _mm512_add_pd(_mm512_add_pd(one, _mm512_mul_pd(r2, c2)),
                                           _mm512_mul_pd(r4, _mm512_add_pd(c4, _mm512_mul_pd(r2, c6))));
        const __m512d odd =
            _mm512_mul_pd(r, _mm512_add_pd(_mm512_add_pd(one, _mm512_mul_pd(r2, c3)),
                                           _mm512_mul_pd(r4, _mm512_add_pd(c5, _mm512_mul_pd(r2, c7)))));
        const __m512i exponent = _mm512_sub_epi64(_mm512_castpd_si512(shifted), shifterBits);
        const __m512d scale = _mm512_castsi512_pd(_mm512_slli_epi64(_mm512_add_epi64(bias, exponent), 52));
        const __m512d inverseScale =
            _mm512_castsi512_pd(_mm512_slli_epi64(_mm512_sub_epi64(bias, exponent), 52));
        const __m512d e = _mm512_mul_pd(_mm512_add_pd(even, odd), scale);
        const __m512d inverseE = _mm512_mul_pd(_mm512_sub_pd(even, odd), inverseScale);
        const __m512d f = _mm512_sub_pd(
            _mm512_add_pd(_mm512_mul_pd(g, v), _mm512_mul_pd(is, _mm512_sub_pd(e, inverseE))), b);
        const __m512d derivative = _mm512_add_pd(g, _mm512_mul_pd(isK, _mm512_add_pd(e, inverseE)));
        // The unordered predicate counts NaN as failing, as the baseline does.
        failing |= _mm512_cmp_pd_mask(_mm512_abs_pd(f), _mm512_mul_pd(tolerance, derivative), _CMP_NLE_UQ);
    }
    return failing == 0;
}
PYRAVIN_END_AVX512VL_SECTION
#else
bool SymmetricDiodeFeedbackCurve::checkSolutionsWide(const double* currents, const double* voltages,
                                                     int count) const noexcept
{
    return checkSolutionsBaseline(currents, voltages, count);
}
#endif

void SymmetricDiodeFeedbackCurve::build(const ShockleyDiodeCurrentModelParameters& p,
                                        double linearConductance) noexcept
{
    // The leakages of both diodes lie in parallel with the linear conductance. The diode term Is
    // (e - 1/e) equals 2 Is sinh(k v), so f is the pair's current plus the linear one.
    conductance = linearConductance + 2.0 * p.parallelConductance;
    saturationCurrent = p.saturationCurrent;
    thermalFactor = p.thermalFactor;
    saturationCurrentTimesK = p.saturationCurrent * p.thermalFactor;

    // Powers of two have an empty mantissa, so the shift by positionBits below loses nothing and
    // node 1 is exactly lowestCurrent.
    lowestCurrent = std::ldexp(1.0, lowestOctave);
    inverseLowestCurrent = 1.0 / lowestCurrent;
    highestCurrent = std::ldexp(1.0, highestOctave);
    // The key keeps the exponent and the leading mantissa bits. Taking one off makes n = 1 map to
    // lowestCurrent, which leaves segment 0 for the currents from zero up to it.
    firstSegmentKey = (std::bit_cast<uint64_t>(lowestCurrent) >> positionBits) - 1;

    // Node n at the start of segment n: 0, then every sixteenth of an octave from lowestCurrent up.
    const auto nodeCurrent = [this](int n)
    {
        // Consecutive keys are evenly spaced within an octave: node 2 is 1.0625 times
        // lowestCurrent and node 17 is twice lowestCurrent.
        return n == 0 ? 0.0
                      : std::bit_cast<double>((firstSegmentKey + static_cast<uint64_t>(n)) << positionBits);
    };

    // Zero current means zero voltage, so the first node needs no solving. slopesAt reads the
    // constants set above.
    double b0 = 0.0, v0 = 0.0, slope0, curvature0;
    slopesAt(0.0, slope0, curvature0);
    for (int n = 0; n < numSegments; ++n)
    {
        const double b1 = nodeCurrent(n + 1);
        // From the previous node's second-order Taylor polynomial.
        const double width = b1 - b0;
        const double v1 = solveExactly(b1, v0 + width * (slope0 + 0.5 * curvature0 * width));
        double slope1, curvature1;
        slopesAt(v1, slope1, curvature1);

        // Quintic Hermite through value, slope and curvature at both ends, in t = (b - b0) / width.
        const double d0 = slope0 * width, d1 = slope1 * width;
        // Changing the variable from b to t multiplies a first derivative by width and a second by
        // its square.
        const double s0 = curvature0 * width * width, s1 = curvature1 * width * width;
        // What the cubic and higher terms must still supply at t = 1, once the first three
        // coefficients have matched everything at t = 0.
        const double value = v1 - v0 - d0 - 0.5 * s0, slope = d1 - d0 - s0, curvature = s1 - s0;
        // Coefficients run from the constant up to t^5. At t = 1 the last three add up to value,
        // since 10 - 15 + 6 = 1 and the slope and curvature parts cancel. Neighbouring segments
        // share all three quantities at their node, so the curve joins smoothly up to the second
        // derivative.
        segments[static_cast<size_t>(n)] = {v0,
                                            d0,
                                            0.5 * s0,
                                            10.0 * value - 4.0 * slope + 0.5 * curvature,
                                            -15.0 * value + 7.0 * slope - curvature,
                                            6.0 * value - 3.0 * slope + 0.5 * curvature};
        // This segment's end is the next one's start, so each node is solved once and both sides
        // use identical numbers.
        b0 = b1;
        v0 = v1;
        slope0 = slope1;
        curvature0 = curvature1;
    }
}

} // namespace Pyravin
