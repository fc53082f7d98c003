#pragma once

namespace Pyravin
{

/** Real-to-complex FFT of a power-of-two size in single and double precision.

    Interleaved forms hold n + 2 values [R0, 0, R1, I1, ..., R(n/2), 0] where R[k] = Σ x cos and
    I[k] = Σ x sin (the negated imaginary part of the standard spectrum); split forms hold the
    standard spectrum re[k] = R[k], im[k] = -I[k] for k = 0 .. n/2. Inverses scale by 2/n, so an
    inverse of a forward returns the input. */
class BaseFFTProcessor
{
public:
    virtual ~BaseFFTProcessor() = default;

    virtual void initialize(unsigned long n) = 0;

    virtual void fft(float* data) noexcept = 0;
    virtual void fft(const float* in, float* out) noexcept = 0;
    virtual void fft(const float* in, float* re, float* im) noexcept = 0;
    virtual void ifft(float* out, const float* re, const float* im) noexcept = 0;

    virtual void fft(double* data) noexcept = 0;
    virtual void fft(const double* in, double* out) noexcept = 0;
    virtual void fft(const double* in, double* re, double* im) noexcept = 0;
    virtual void ifft(double* out, const double* re, const double* im) noexcept = 0;
};

} // namespace Pyravin
