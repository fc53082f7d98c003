#include "devices/stages/PushPullPentodeCoupledStages.h"

#include "pyravin_core/platform/ProcessorFeatures.h"
#include "pyravin_core/platform/TargetSections.h"

#include <cmath>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#define PYRAVIN_PUSH_PULL_AVX2 1
#include <immintrin.h>
#endif

namespace Pyravin
{

namespace
{
constexpr double outputCornerHz = 10.0;

/** What evaluating a plate-voltage curve reads: the natural cubic spline on uniform knots and the
    straight lines beyond its end points. */
struct CurveTable
{
    explicit CurveTable(const RegressionModel<double>& curve) noexcept
        : knots(curve.getInterpolator().x), segments(curve.getInterpolator().getSegments()),
          inverseSpacing(curve.getInterpolator().getInverseSpacing()),
          lastSegment(curve.getInterpolator().count - 2),
          lowerBreakpoint(curve.getInterpolator().lowerBreakpoint()),
          upperBreakpoint(curve.getInterpolator().upperBreakpoint()),
          lowerSlope(curve.getLowerExtrapolator().slope),
          lowerIntercept(curve.getLowerExtrapolator().intercept),
          upperSlope(curve.getUpperExtrapolator().slope),
          upperIntercept(curve.getUpperExtrapolator().intercept)
    {
    }

    const double* knots;
    const double* segments;
    double inverseSpacing;
    int lastSegment;
    double lowerBreakpoint, upperBreakpoint;
    double lowerSlope, lowerIntercept, upperSlope, upperIntercept;
};

/** The output filter's state over a block: y = ((x - x1) + y1) k, as DCFilter::process. */
struct OutputFilterState
{
    double k, x1, y1;

    double process(double x) noexcept
    {
        y1 = ((x - x1) + y1) * k;
        x1 = x;
        return y1;
    }
};

#if PYRAVIN_PUSH_PULL_AVX2
// Compiled for AVX2 without FMA and without contraction: every lane rounds as the scalar evaluation.
PYRAVIN_BEGIN_AVX2_SECTION

/** Four curve values: every lane takes the spline and both lines, and keeps the one its position
    selects (the lower line at or below the first knot, the upper at or above the last). A position
    off the table reads segment 0, as the conversion of a NaN or out-of-range value gives INT_MIN. */
inline __m256d curveOf(const CurveTable& c, __m256d v) noexcept
{
    const __m256d position =
        _mm256_mul_pd(_mm256_sub_pd(v, _mm256_set1_pd(c.knots[0])), _mm256_set1_pd(c.inverseSpacing));
    __m128i segment = _mm256_cvttpd_epi32(position);
    segment = _mm_max_epi32(_mm_min_epi32(segment, _mm_set1_epi32(c.lastSegment)), _mm_setzero_si128());
    // The segment numbers through memory, widened: four loads instead of four lane extractions.
    alignas(32) int64_t j[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(j), _mm256_cvtepi32_epi64(segment));

    const __m256d knot = _mm256_set_pd(c.knots[j[3]], c.knots[j[2]], c.knots[j[1]], c.knots[j[0]]);
    const __m256d t = _mm256_mul_pd(_mm256_sub_pd(v, knot), _mm256_set1_pd(c.inverseSpacing));

    // The four segments' c0 .. c3, one row a sample, transposed to one vector a power.
    const __m256d s0 = _mm256_loadu_pd(c.segments + 4 * j[0]);
    const __m256d s1 = _mm256_loadu_pd(c.segments + 4 * j[1]);
    const __m256d s2 = _mm256_loadu_pd(c.segments + 4 * j[2]);
    const __m256d s3 = _mm256_loadu_pd(c.segments + 4 * j[3]);
    const __m256d even01 = _mm256_unpacklo_pd(s0, s1);
    const __m256d odd01 = _mm256_unpackhi_pd(s0, s1);
    const __m256d even23 = _mm256_unpacklo_pd(s2, s3);
    const __m256d odd23 = _mm256_unpackhi_pd(s2, s3);
    const __m256d c0 = _mm256_permute2f128_pd(even01, even23, 0x20);
    const __m256d c2 = _mm256_permute2f128_pd(even01, even23, 0x31);
    const __m256d c1 = _mm256_permute2f128_pd(odd01, odd23, 0x20);
    const __m256d c3 = _mm256_permute2f128_pd(odd01, odd23, 0x31);
    __m256d spline = _mm256_add_pd(_mm256_mul_pd(c3, t), c2);
    spline = _mm256_add_pd(_mm256_mul_pd(spline, t), c1);
    spline = _mm256_add_pd(_mm256_mul_pd(spline, t), c0);

    const __m256d lower =
        _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(c.lowerSlope), v), _mm256_set1_pd(c.lowerIntercept));
    const __m256d upper =
        _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(c.upperSlope), v), _mm256_set1_pd(c.upperIntercept));
    const __m256d aboveOrAt = _mm256_cmp_pd(v, _mm256_set1_pd(c.upperBreakpoint), _CMP_GE_OQ);
    const __m256d belowOrAt = _mm256_cmp_pd(v, _mm256_set1_pd(c.lowerBreakpoint), _CMP_LE_OQ);
    return _mm256_blendv_pd(_mm256_blendv_pd(spline, upper, aboveOrAt), lower, belowOrAt);
}

/** Four plate-voltage differences from four inputs: x = input * drive, 0 where that is not finite, then the
    push curve at idle + x less the pull curve at idle + x * gain. */
inline __m256d differencesOf(const CurveTable& push, const CurveTable& pull, __m256d input, __m256d idle,
                             __m256d gain, __m256d drive) noexcept
{
    __m256d x = _mm256_mul_pd(input, drive);
    const __m256d finite =
        _mm256_cmp_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), x), _mm256_set1_pd(INFINITY), _CMP_LT_OQ);
    x = _mm256_and_pd(x, finite);
    const __m256d pushDrive = _mm256_add_pd(idle, x);
    const __m256d pullDrive = _mm256_add_pd(idle, _mm256_mul_pd(x, gain));
    return _mm256_sub_pd(curveOf(push, pushDrive), curveOf(pull, pullDrive));
}

/** The plate-voltage differences of the first count - count % 4 samples, without the output filter;
    returns how many. */
int plateVoltageDifferencesAvx2(const CurveTable push, const CurveTable pull, const double* input,
                                double* output, int count, double idleDrive, double pullGain,
                                double driveGain) noexcept
{
    const __m256d idle = _mm256_set1_pd(idleDrive);
    const __m256d gain = _mm256_set1_pd(pullGain);
    const __m256d drive = _mm256_set1_pd(driveGain);
    const int whole = count - count % 4;
    for (int i = 0; i < whole; i += 4)
        _mm256_storeu_pd(output + i,
                         differencesOf(push, pull, _mm256_loadu_pd(input + i), idle, gain, drive));
    return whole;
}

/** The first count - count % 4 output samples; returns how many. Four plate-voltage differences at a time,
    and the output filter's recurrence over them in the same loop, so that the filter's feedback runs while
    the next curves are read. The differences x - x1 of four samples are one vector subtraction, the
    recurrence then takes them one after the other. */
// The tables by value: copies of their own, which the stores to output cannot alias, so their fields stay
// in registers.
int filteredPlateVoltageDifferencesAvx2(const CurveTable push, const CurveTable pull, const double* input,
                                        double* output, int count, double idleDrive, double pullGain,
                                        double driveGain, OutputFilterState& filter) noexcept
{
    const __m256d idle = _mm256_set1_pd(idleDrive);
    const __m256d gain = _mm256_set1_pd(pullGain);
    const __m256d drive = _mm256_set1_pd(driveGain);
    const int whole = count - count % 4;
    double previous = filter.x1;
    double y = filter.y1;
    const double k = filter.k;
    for (int i = 0; i < whole; i += 4)
    {
        const __m256d difference = differencesOf(push, pull, _mm256_loadu_pd(input + i), idle, gain, drive);
        // Each sample's predecessor: lanes 0 to 2 moved one up, the last of the previous four in lane 0.
        const __m256d before =
            _mm256_blend_pd(_mm256_permute4x64_pd(difference, 0x90), _mm256_set1_pd(previous), 1);
        const __m256d step = _mm256_sub_pd(difference, before);
        const __m128d low = _mm256_castpd256_pd128(step);
        const __m128d high = _mm256_extractf128_pd(step, 1);
        const double y0 = (_mm_cvtsd_f64(low) + y) * k;
        const double y1 = (_mm_cvtsd_f64(_mm_unpackhi_pd(low, low)) + y0) * k;
        const double y2 = (_mm_cvtsd_f64(high) + y1) * k;
        y = (_mm_cvtsd_f64(_mm_unpackhi_pd(high, high)) + y2) * k;
        _mm256_storeu_pd(output + i, _mm256_set_pd(y, y2, y1, y0));
        const __m128d last = _mm256_extractf128_pd(difference, 1);
        previous = _mm_cvtsd_f64(_mm_unpackhi_pd(last, last));
    }
    filter.x1 = previous;
    filter.y1 = y;
    return whole;
}

PYRAVIN_END_AVX2_SECTION
#endif
} // namespace

PushPullPentodeCoupledStages::PushPullPentodeCoupledStages(PentodeDualModel& dualModel,
                                                           PushPullPentodeCoupledStagesComponents components,
                                                           double rate, bool computeCurves)
{
    BasePentodeCoupledStages::setSampleRate(rate);
    outputFilter.setFrequency(outputCornerHz);
    pushStage = std::make_unique<PushPullPentodeStage>(*dualModel.push, components.push, rate, computeCurves);
    pullStage = std::make_unique<PushPullPentodeStage>(*dualModel.pull, components.pull, rate, computeCurves);
}

PushPullPentodeCoupledStages::~PushPullPentodeCoupledStages() = default;

void PushPullPentodeCoupledStages::setSampleRate(double rate) noexcept
{
    BasePentodeCoupledStages::setSampleRate(rate);
    pushStage->setSampleRate(rate);
    pullStage->setSampleRate(rate);
}

void PushPullPentodeCoupledStages::onMemoryReset() noexcept
{
    pushStage->resetMemory();
    pullStage->resetMemory();
}

void PushPullPentodeCoupledStages::process(const double* input, double* output, int count, double idleDrive,
                                           double pullGain, double driveGain) noexcept
{
    OutputFilterState filter{outputFilter.getK(), outputFilter.getX1(), outputFilter.getY1()};
    int done = 0;
#if PYRAVIN_PUSH_PULL_AVX2
    if (ProcessorFeatures::hasAvx2())
        done = filteredPlateVoltageDifferencesAvx2(CurveTable(*pushStage->getPlateVoltageCurve()),
                                                   CurveTable(*pullStage->getPlateVoltageCurve()), input,
                                                   output, count, idleDrive, pullGain, driveGain, filter);
#endif
    for (int n = done; n < count; ++n)
        output[n] = filter.process(plateVoltageDifferenceOf(input[n], idleDrive, pullGain, driveGain));
    outputFilter.setMemory(filter.x1, filter.y1, false);
}

void PushPullPentodeCoupledStages::processUnfiltered(const double* input, double* output, int count,
                                                     double idleDrive, double pullGain,
                                                     double driveGain) const noexcept
{
    int done = 0;
#if PYRAVIN_PUSH_PULL_AVX2
    if (ProcessorFeatures::hasAvx2())
        done = plateVoltageDifferencesAvx2(CurveTable(*pushStage->getPlateVoltageCurve()),
                                           CurveTable(*pullStage->getPlateVoltageCurve()), input, output,
                                           count, idleDrive, pullGain, driveGain);
#endif
    for (int n = done; n < count; ++n)
        output[n] = plateVoltageDifferenceOf(input[n], idleDrive, pullGain, driveGain);
}

void PushPullPentodeCoupledStages::setIdleState(double pushDrive, double pullDrive) noexcept
{
    outputFilter.setMemory(plateVoltageDifference(pushDrive, pullDrive), 0.0, true);
}

bool PushPullPentodeCoupledStages::hasCurves() const noexcept
{
    return pushStage->getPlateVoltageCurve() != nullptr && pullStage->getPlateVoltageCurve() != nullptr &&
           pushStage->getScreenCurrentCurve() != nullptr && pullStage->getScreenCurrentCurve() != nullptr;
}

} // namespace Pyravin
