#include "pyravin_dsp/resampling/R8BrainResampler.h"

#include <soxr.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace Pyravin
{

namespace
{
template <typename T>
void convert(const T* src, int srcLength, T* dst, int dstLength, float srcRate, float dstRate,
             soxr_datatype_t type)
{
    if (dstLength <= 0)
        return;

    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_32_BITQ, SOXR_LINEAR_PHASE);
    quality.precision = 30;      // about 180 dB of stop-band attenuation
    quality.passband_end = 0.98; // 2 % transition band
    quality.stopband_begin = 1.0;
    const soxr_io_spec_t io = soxr_io_spec(type, type);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);

    std::vector<T> out(static_cast<size_t>(dstLength), T(0));
    size_t consumed = 0, produced = 0;
    const soxr_error_t error = soxr_oneshot(static_cast<double>(srcRate), static_cast<double>(dstRate), 1,
                                            src, static_cast<size_t>(std::max(srcLength, 0)), &consumed,
                                            out.data(), out.size(), &produced, &io, &quality, &runtime);
    if (error != nullptr)
        throw std::runtime_error(std::string("sample-rate conversion failed: ") + error);
    std::copy(out.begin(), out.end(), dst);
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
