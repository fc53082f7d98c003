#include "pyravin_dsp/resampling/R8BrainResampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace Pyravin
{

namespace
{
/** Silence added before and after the signal, in source samples at least (more when downsampling, by the
    rate ratio): the converter treats only its first and last few samples differently, so a short stretch
    of silence keeps them off the signal (the invariance test checks every common rate pair). */
constexpr double edgePadding = 512.0;
constexpr long long maximumPeriod = 1ll << 22;

/** The smallest numbers of source and destination samples that span the same time (srcPeriod /
    srcRate = dstPeriod / dstRate), or false when the rates have none within maximumPeriod. */
bool commonPeriod(double srcRate, double dstRate, long long& srcPeriod, long long& dstPeriod)
{
    for (double scale = 1.0; scale <= 1024.0; scale *= 2.0)
    {
        const double s = srcRate * scale, d = dstRate * scale;
        if (s != std::floor(s) || d != std::floor(d))
            continue;
        if (s > 9.0e15 || d > 9.0e15)
            return false;
        const auto si = static_cast<long long>(s), di = static_cast<long long>(d);
        const long long g = std::gcd(si, di);
        srcPeriod = si / g;
        dstPeriod = di / g;
        return srcPeriod <= maximumPeriod && dstPeriod <= maximumPeriod;
    }
    return false;
}

template <typename T>
void convert(const T* src, int srcLength, T* dst, int dstLength, float srcRate, float dstRate,
             soxr_datatype_t type)
{
    if (dstLength <= 0)
        return;
    srcLength = std::max(srcLength, 0);

    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_32_BITQ, SOXR_LINEAR_PHASE);
    quality.precision = 30;      // about 180 dB of stop-band attenuation
    quality.passband_end = 0.98; // 2 % transition band
    quality.stopband_begin = 1.0;
    const soxr_io_spec_t io = soxr_io_spec(type, type);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);

    // The one-shot converter treats the first and last few samples differently from the rest. With silence
    // on both sides, spanning whole common periods of the two rates, every sample of the signal is converted
    // in the steady state: the result is the linear-phase, time-invariant conversion, and the padding's
    // known length in destination samples is dropped again.
    long long srcPeriod = 0, dstPeriod = 0;
    long long srcPad = 0, dstPad = 0;
    if (commonPeriod(srcRate, dstRate, srcPeriod, dstPeriod))
    {
        const double wanted = edgePadding * std::max(1.0, static_cast<double>(srcRate) / dstRate);
        const long long periods = std::max(1ll, static_cast<long long>(std::ceil(wanted / srcPeriod)));
        srcPad = periods * srcPeriod;
        dstPad = periods * dstPeriod;
    }

    std::vector<T> in(static_cast<size_t>(srcPad * 2 + srcLength), T(0));
    if (srcLength > 0)
        std::copy(src, src + srcLength, in.begin() + srcPad);
    std::vector<T> out(static_cast<size_t>(dstLength + dstPad * 2), T(0));
    size_t consumed = 0, produced = 0;
    const soxr_error_t error =
        soxr_oneshot(static_cast<double>(srcRate), static_cast<double>(dstRate), 1, in.data(), in.size(),
                     &consumed, out.data(), out.size(), &produced, &io, &quality, &runtime);
    if (error != nullptr)
        throw std::runtime_error(std::string("sample-rate conversion failed: ") + error);
    std::copy(out.begin() + dstPad, out.begin() + dstPad + dstLength, dst);
}
} // namespace

void R8BrainResampler::resample(const float* src, int srcLength, float* dst, int dstLength, float srcRate,
                                float dstRate)
{
    convert(src, srcLength, dst, dstLength, srcRate, dstRate, SOXR_FLOAT32_I);
}

void R8BrainResampler::resampleDouble(const double* src, int srcLength, double* dst, int dstLength,
                                      float srcRate, float dstRate)
{
    convert(src, srcLength, dst, dstLength, srcRate, dstRate, SOXR_FLOAT64_I);
}

} // namespace Pyravin
