#pragma once

#include "pyravin_dsp/fft/BaseFFTProcessor.h"

#include <cstdint>
#include <vector>

namespace Pyravin
{

/** Real FFT after Ooura's fft4g package (rdft): a radix-4 complex FFT of n/2 points (bit reversal,
    first and middle radix-4 stages) with the real-input post- and pre-processing steps, always
    computed in double precision: the float forms in an internal work buffer, the double forms in
    the caller's buffer of n + 2 values. The butterflies run on vectors of one or two complex values
    (two in one register where the processor has AVX2), each lane computing the package's scalar
    expressions. Tables are built by initialize(); transforms never allocate. */
class OouraFFTProcessor : public BaseFFTProcessor
{
public:
    OouraFFTProcessor() = default;
    explicit OouraFFTProcessor(unsigned long n) { initialize(n); }

    /** Prepares transforms of n points, n a power of two of at least 2. Keeps the tables when n
        is the current size. */
    void initialize(unsigned long n) override;

    uint64_t getSize() const noexcept { return size; }

    void fft(float* data) noexcept override { fft(static_cast<const float*>(data), data); }
    void fft(const float* in, float* out) noexcept override;
    void fft(const float* in, float* re, float* im) noexcept override;
    void ifft(float* out, const float* re, const float* im) noexcept override;

    void fft(double* data) noexcept override { fft(static_cast<const double*>(data), data); }
    void fft(const double* in, double* out) noexcept override;
    void fft(const double* in, double* re, double* im) noexcept override;
    void ifft(double* out, const double* re, const double* im) noexcept override;

    /** The forward transform, in the interleaved form of fft(in, out), of count values of in followed by
        n - count zeros: the zeros are never read, and the values go straight to their bit-reversed places.
        count is even and at most n. */
    void fftZeroPadded(const double* in, int count, double* out) noexcept;

    /** In-place inverse of the interleaved form: reads n + 2 values, writes n samples. */
    void ifft(double* data) noexcept { ifftLeading(data, static_cast<int>(size)); }

    /** ifft(data) for a caller that reads only the first count samples: those come scaled as ifft() scales
        them, the ones after them are left as the unscaled transform gives them. */
    void ifftLeading(double* data, int count) noexcept;

private:
    /** The forward transform of the n inputs in Ooura's packed order, written to a. */
    template <typename T>
    void forwardInto(const T* in, double* a) noexcept;
    template <typename T>
    void forwardInterleaved(const T* in, T* out) noexcept;
    template <typename T>
    void forwardSplit(const T* in, T* re, T* im) noexcept;
    template <typename T>
    void inverseSplit(T* out, const T* re, const T* im) noexcept;

    /** Ooura's rdft on a; a forward transform whose input is already in bit-reversed order skips the
        reversal. */
    void rdft(int direction, double* a, bool bitReversed = false) noexcept;

    /** a receives the n input values with their complex pairs in bit-reversed order, as bitrv2 leaves
        them: the copy and the reversal in one pass. */
    template <typename T>
    void copyBitReversed(const T* in, double* a) const noexcept;

    uint64_t size = 0;
    std::vector<int> ip;
    std::vector<double> w;
    std::vector<double> work;
    /** For each complex position of the reversed order, the input pair that bitrv2 moves there. */
    std::vector<int> reversedSource;
    float scale = 0;
};

} // namespace Pyravin
