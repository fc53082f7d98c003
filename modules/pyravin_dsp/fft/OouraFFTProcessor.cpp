#include "pyravin_dsp/fft/OouraFFTProcessor.h"

#include "pyravin_core/platform/ProcessorFeatures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace Pyravin
{

namespace
{
// Ooura's fft4g routines (T. Ooura, "General Purpose FFT Package"). ip[0] and ip[1] record the
// table sizes, ip + 2 is the bit-reversal work area; w holds the twiddle table for n/4 followed
// by the cosine table of the real-input steps.

void bitrv2(int n, int* ip, double* a) noexcept
{
    ip[0] = 0;
    int l = n;
    int m = 1;
    while ((m << 3) < l)
    {
        l >>= 1;
        for (int j = 0; j < m; j++)
            ip[m + j] = ip[j] + l;
        m <<= 1;
    }
    const int m2 = 2 * m;
    auto swap = [a](int j1, int k1) noexcept
    {
        double x[2], y[2];
        std::memcpy(x, a + j1, sizeof(x));
        std::memcpy(y, a + k1, sizeof(y));
        std::memcpy(a + j1, y, sizeof(y));
        std::memcpy(a + k1, x, sizeof(x));
    };
    if ((m << 3) == l)
    {
        for (int k = 0; k < m; k++)
        {
            for (int j = 0; j < k; j++)
            {
                int j1 = 2 * j + ip[k];
                int k1 = 2 * k + ip[j];
                swap(j1, k1);
                j1 += m2;
                k1 += 2 * m2;
                swap(j1, k1);
                j1 += m2;
                k1 -= m2;
                swap(j1, k1);
                j1 += m2;
                k1 += 2 * m2;
                swap(j1, k1);
            }
            const int j1 = 2 * k + m2 + ip[k];
            swap(j1, j1 + m2);
        }
    }
    else
    {
        for (int k = 1; k < m; k++)
        {
            for (int j = 0; j < k; j++)
            {
                int j1 = 2 * j + ip[k];
                int k1 = 2 * k + ip[j];
                swap(j1, k1);
                j1 += m2;
                k1 += m2;
                swap(j1, k1);
            }
        }
    }
}

void makewt(int nw, int* ip, double* w) noexcept
{
    ip[0] = nw;
    ip[1] = 1;
    if (nw > 2)
    {
        const int nwh = nw >> 1;
        const double delta = std::atan(1.0) / nwh;
        w[0] = 1;
        w[1] = 0;
        w[nwh] = std::cos(delta * nwh);
        w[nwh + 1] = w[nwh];
        if (nwh > 2)
        {
            for (int j = 2; j < nwh; j += 2)
            {
                const double x = std::cos(delta * j);
                const double y = std::sin(delta * j);
                w[j] = x;
                w[j + 1] = y;
                w[nw - j] = y;
                w[nw - j + 1] = x;
            }
            bitrv2(nw, ip + 2, w);
        }
    }
}

void makect(int nc, int* ip, double* c) noexcept
{
    ip[1] = nc;
    if (nc > 1)
    {
        const int nch = nc >> 1;
        const double delta = std::atan(1.0) / nch;
        c[0] = std::cos(delta * nch);
        c[nch] = 0.5 * c[0];
        for (int j = 1; j < nch; j++)
        {
            c[j] = 0.5 * std::cos(delta * j);
            c[nc - j] = 0.5 * std::sin(delta * j);
        }
    }
}

// The vector helpers return vectors of 256 bits from functions that are always inlined, so the ABI
// note about AVX arguments does not concern them.
#pragma GCC diagnostic ignored "-Wpsabi"
#define PYRAVIN_FFT_INLINE inline __attribute__((always_inline))

// The radix-4 stages work on complex values held in vectors of one (Complex1) or two (Complex2)
// interleaved (re, im) pairs; a vector of two runs two neighbouring butterflies that share their
// twiddle factor. Every lane computes exactly the scalar expressions of the package, so results do
// not depend on the vector width.
using Complex1 = double __attribute__((vector_size(16)));
using Complex2 = double __attribute__((vector_size(32)));

template <typename V>
PYRAVIN_FFT_INLINE V load(const double* p) noexcept
{
    V v;
    std::memcpy(&v, p, sizeof(V));
    return v;
}

template <typename V>
PYRAVIN_FFT_INLINE void store(double* p, V v) noexcept
{
    std::memcpy(p, &v, sizeof(V));
}

/** (re, im) -> (-im, re) in every pair: the product with j. */
PYRAVIN_FFT_INLINE Complex1 timesJ(Complex1 x) noexcept
{
    return __builtin_shufflevector(x, x, 1, 0) * Complex1{-1.0, 1.0};
}

PYRAVIN_FFT_INLINE Complex2 timesJ(Complex2 x) noexcept
{
    return __builtin_shufflevector(x, x, 1, 0, 3, 2) * Complex2{-1.0, 1.0, -1.0, 1.0};
}

/** x times wr + j wi: (wr xr - wi xi, wr xi + wi xr). */
template <typename V>
PYRAVIN_FFT_INLINE V rotate(V x, double wr, double wi) noexcept
{
    return wr * x + wi * timesJ(x);
}

/** One radix-4 butterfly on a[j], a[j + l], a[j + 2l], a[j + 3l] for the pairs of one vector, with the
    twiddles w1, w2, w3 (w1 = wk1r + j wk1i and so on) of its block. */
template <typename V>
PYRAVIN_FFT_INLINE void butterfly(double* a, int j, int l, double wk1r, double wk1i, double wk2r, double wk2i,
                                  double wk3r, double wk3i) noexcept
{
    const int j1 = j + l, j2 = j1 + l, j3 = j2 + l;
    const V p0 = load<V>(a + j), p1 = load<V>(a + j1), p2 = load<V>(a + j2), p3 = load<V>(a + j3);
    const V x0 = p0 + p1, x1 = p0 - p1, x2 = p2 + p3, x3 = p2 - p3;
    store(a + j, x0 + x2);
    store(a + j2, rotate(x0 - x2, wk2r, wk2i));
    store(a + j1, rotate(x1 + timesJ(x3), wk1r, wk1i));
    store(a + j3, rotate(x1 - timesJ(x3), wk3r, wk3i));
}

/** One radix-4 stage of span l (cft1st for l = 2, cftmdl above it), run with vectors of type V. */
template <typename V>
PYRAVIN_FFT_INLINE void radix4Stage(int n, int l, double* a, const double* w) noexcept
{
    constexpr int step = static_cast<int>(sizeof(V) / sizeof(double));
    const int m = l << 2;
    for (int j = 0; j < l; j += step)
    {
        const int j1 = j + l, j2 = j1 + l, j3 = j2 + l;
        const V p0 = load<V>(a + j), p1 = load<V>(a + j1), p2 = load<V>(a + j2), p3 = load<V>(a + j3);
        const V x0 = p0 + p1, x1 = p0 - p1, x2 = p2 + p3, x3 = p2 - p3;
        store(a + j, x0 + x2);
        store(a + j2, x0 - x2);
        store(a + j1, x1 + timesJ(x3));
        store(a + j3, x1 - timesJ(x3));
    }
    const double wk1r = w[2];
    for (int j = m; j < l + m; j += step)
    {
        const int j1 = j + l, j2 = j1 + l, j3 = j2 + l;
        const V p0 = load<V>(a + j), p1 = load<V>(a + j1), p2 = load<V>(a + j2), p3 = load<V>(a + j3);
        const V x0 = p0 + p1, x1 = p0 - p1, x2 = p2 + p3, x3 = p2 - p3;
        store(a + j, x0 + x2);
        store(a + j2, timesJ(x0 - x2));
        const V u = x1 + timesJ(x3);
        store(a + j1, wk1r * (u + timesJ(u)));
        const V v = x1 - timesJ(x3);
        store(a + j3, wk1r * (timesJ(v) - v));
    }
    int k1 = 0;
    const int m2 = 2 * m;
    for (int k = m2; k < n; k += m2)
    {
        k1 += 2;
        const int k2 = 2 * k1;
        const double wk2r = w[k1], wk2i = w[k1 + 1];
        double wk1r2 = w[k2], wk1i = w[k2 + 1];
        double wk3r = wk1r2 - 2 * wk2i * wk1i;
        double wk3i = 2 * wk2i * wk1r2 - wk1i;
        for (int j = k; j < l + k; j += step)
            butterfly<V>(a, j, l, wk1r2, wk1i, wk2r, wk2i, wk3r, wk3i);
        wk1r2 = w[k2 + 2];
        wk1i = w[k2 + 3];
        wk3r = wk1r2 - 2 * wk2r * wk1i;
        wk3i = 2 * wk2r * wk1r2 - wk1i;
        for (int j = k + m; j < l + (k + m); j += step)
            butterfly<V>(a, j, l, wk1r2, wk1i, -wk2i, wk2r, wk3r, wk3i);
    }
}

/** The middle stages shared by both directions; returns the span of the last stage. */
PYRAVIN_FFT_INLINE int cftStages(int n, double* a, const double* w) noexcept
{
    int l = 2;
    if (n > 8)
    {
        radix4Stage<Complex1>(n, 2, a, w);
        l = 8;
        while ((l << 2) < n)
        {
            radix4Stage<Complex2>(n, l, a, w);
            l <<= 2;
        }
    }
    return l;
}

/** The last forward stage over spans of l: radix 4 when 4l = n, else radix 2. */
template <typename V>
PYRAVIN_FFT_INLINE void lastForwardStage(int n, int l, double* a) noexcept
{
    constexpr int step = static_cast<int>(sizeof(V) / sizeof(double));
    if ((l << 2) == n)
    {
        for (int j = 0; j < l; j += step)
        {
            const int j1 = j + l, j2 = j1 + l, j3 = j2 + l;
            const V p0 = load<V>(a + j), p1 = load<V>(a + j1), p2 = load<V>(a + j2), p3 = load<V>(a + j3);
            const V x0 = p0 + p1, x1 = p0 - p1, x2 = p2 + p3, x3 = p2 - p3;
            store(a + j, x0 + x2);
            store(a + j2, x0 - x2);
            store(a + j1, x1 + timesJ(x3));
            store(a + j3, x1 - timesJ(x3));
        }
    }
    else
    {
        for (int j = 0; j < l; j += step)
        {
            const V p0 = load<V>(a + j), p1 = load<V>(a + j + l);
            store(a + j, p0 + p1);
            store(a + j + l, p0 - p1);
        }
    }
}

PYRAVIN_FFT_INLINE void cftfsub(int n, double* a, const double* w) noexcept
{
    const int l = cftStages(n, a, w);
    if (l % 4 == 0)
        lastForwardStage<Complex2>(n, l, a);
    else
        lastForwardStage<Complex1>(n, l, a);
}

PYRAVIN_FFT_INLINE void cftbsub(int n, double* a, const double* w) noexcept
{
    const int l = cftStages(n, a, w);
    if ((l << 2) == n)
    {
        for (int j = 0; j < l; j += 2)
        {
            const int j1 = j + l, j2 = j1 + l, j3 = j2 + l;
            const double x0r = a[j] + a[j1], x0i = -a[j + 1] - a[j1 + 1];
            const double x1r = a[j] - a[j1], x1i = -a[j + 1] + a[j1 + 1];
            const double x2r = a[j2] + a[j3], x2i = a[j2 + 1] + a[j3 + 1];
            const double x3r = a[j2] - a[j3], x3i = a[j2 + 1] - a[j3 + 1];
            a[j] = x0r + x2r;
            a[j + 1] = x0i - x2i;
            a[j2] = x0r - x2r;
            a[j2 + 1] = x0i + x2i;
            a[j1] = x1r - x3i;
            a[j1 + 1] = x1i - x3r;
            a[j3] = x1r + x3i;
            a[j3 + 1] = x1i + x3r;
        }
    }
    else
    {
        for (int j = 0; j < l; j += 2)
        {
            const int j1 = j + l;
            const double x0r = a[j] - a[j1], x0i = -a[j + 1] + a[j1 + 1];
            a[j] += a[j1];
            a[j + 1] = -a[j + 1] - a[j1 + 1];
            a[j1] = x0r;
            a[j1 + 1] = x0i;
        }
    }
}

/** x times (wr + j wi) lane by lane, the twiddles given per lane. */
PYRAVIN_FFT_INLINE Complex2 rotate(Complex2 x, Complex2 wr, Complex2 wi) noexcept
{
    return wr * x + wi * timesJ(x);
}

/** The real-input post-processing of the forward transform: for each j in (0, n/2) with k = n - j,
    x = (a[j] - a[k], a[j + 1] + a[k + 1]) turned by the cosine table, y, comes off a[j] and onto the
    conjugate at a[k]. Two values of j per vector, the matching k read as one reversed vector. */
PYRAVIN_FFT_INLINE void rftfsub(int n, double* a, int nc, const double* c) noexcept
{
    const int m = n >> 1;
    const int ks = 2 * nc / m;
    int kk = 0;
    int j = 2;
    for (; j + 2 < m; j += 4)
    {
        const int k = n - j;
        const int kk0 = kk + ks, kk1 = kk + 2 * ks;
        kk = kk1;
        const double wkr0 = 0.5 - c[nc - kk0], wkr1 = 0.5 - c[nc - kk1];
        const Complex2 wr{wkr0, wkr0, wkr1, wkr1};
        const Complex2 wi{c[kk0], c[kk0], c[kk1], c[kk1]};
        const Complex2 aj = load<Complex2>(a + j);
        const Complex2 kPair = load<Complex2>(a + k - 2);
        const Complex2 ak = __builtin_shufflevector(kPair, kPair, 2, 3, 0, 1);
        const Complex2 y = rotate(aj + ak * Complex2{-1.0, 1.0, -1.0, 1.0}, wr, wi);
        store(a + j, aj - y);
        const Complex2 newK = ak + y * Complex2{1.0, -1.0, 1.0, -1.0};
        store(a + k - 2, __builtin_shufflevector(newK, newK, 2, 3, 0, 1));
    }
    for (; j < m; j += 2)
    {
        const int k = n - j;
        kk += ks;
        const double wkr = 0.5 - c[nc - kk];
        const double wki = c[kk];
        const Complex1 aj = load<Complex1>(a + j), ak = load<Complex1>(a + k);
        const Complex1 y = rotate(aj + ak * Complex1{-1.0, 1.0}, wkr, wki);
        store(a + j, aj - y);
        store(a + k, ak + y * Complex1{1.0, -1.0});
    }
}

void rftbsub(int n, double* a, int nc, const double* c) noexcept
{
    a[1] = -a[1];
    const int m = n >> 1;
    const int ks = 2 * nc / m;
    int kk = 0;
    for (int j = 2; j < m; j += 2)
    {
        const int k = n - j;
        kk += ks;
        const double wkr = 0.5 - c[nc - kk];
        const double wki = c[kk];
        const double xr = a[j] - a[k];
        const double xi = a[j + 1] + a[k + 1];
        const double yr = wkr * xr + wki * xi;
        const double yi = wkr * xi - wki * xr;
        a[j] -= yr;
        a[j + 1] = yi - a[j + 1];
        a[k] += yr;
        a[k + 1] = yi - a[k + 1];
    }
    a[m + 1] = -a[m + 1];
}

// The complex stages (and, forwards, the real-input post-processing) twice: for the x86-64 baseline (SSE2)
// and for processors with AVX2, where a vector of two complex values is one register. The choice is made
// once, from the processor's features.
using ComplexStages = void (*)(int n, double* a, const double* w) noexcept;

void forwardStagesBaseline(int n, double* a, const double* w) noexcept
{
    cftfsub(n, a, w);
    rftfsub(n, a, n >> 2, w + (n >> 2));
}

void backwardStagesBaseline(int n, double* a, const double* w) noexcept
{
    cftbsub(n, a, w);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void forwardStagesAvx2(int n, double* a, const double* w) noexcept
{
    cftfsub(n, a, w);
    rftfsub(n, a, n >> 2, w + (n >> 2));
}

__attribute__((target("avx2"))) void backwardStagesAvx2(int n, double* a, const double* w) noexcept
{
    cftbsub(n, a, w);
}

ComplexStages forwardStages() noexcept
{
    return ProcessorFeatures::hasAvx2() ? forwardStagesAvx2 : forwardStagesBaseline;
}

ComplexStages backwardStages() noexcept
{
    return ProcessorFeatures::hasAvx2() ? backwardStagesAvx2 : backwardStagesBaseline;
}
#else
ComplexStages forwardStages() noexcept
{
    return forwardStagesBaseline;
}

ComplexStages backwardStages() noexcept
{
    return backwardStagesBaseline;
}
#endif

using Float4 = float __attribute__((vector_size(16)));
using Double4 = double __attribute__((vector_size(32)));

/** Single to double precision, four values at a time. */
void widen(const float* in, double* out, size_t n) noexcept
{
    size_t j = 0;
    for (; j + 4 <= n; j += 4)
    {
        Float4 f;
        std::memcpy(&f, in + j, sizeof(f));
        const Double4 d = __builtin_convertvector(f, Double4);
        std::memcpy(out + j, &d, sizeof(d));
    }
    for (; j < n; ++j)
        out[j] = static_cast<double>(in[j]);
}

/** Double to single precision, rounding to nearest, four values at a time; the scale multiplies first. */
void narrow(const double* in, float* out, size_t n, double scale = 1.0) noexcept
{
    size_t j = 0;
    for (; j + 4 <= n; j += 4)
    {
        Double4 d;
        std::memcpy(&d, in + j, sizeof(d));
        const Float4 f = __builtin_convertvector(d * scale, Float4);
        std::memcpy(out + j, &f, sizeof(f));
    }
    for (; j < n; ++j)
        out[j] = static_cast<float>(in[j] * scale);
}
} // namespace

void OouraFFTProcessor::initialize(unsigned long n)
{
    if (n == size)
        return;
    size = n;
    ip.assign(static_cast<size_t>(std::sqrt(static_cast<double>(n))) + 2, 0);
    w.assign(n / 2, 0.0);
    work.assign(n, 0.0);
    scale = 2.0f / static_cast<float>(n);
    if (n >= 8)
    {
        const int quarter = static_cast<int>(n >> 2);
        makewt(quarter, ip.data(), w.data());
        makect(quarter, ip.data(), w.data() + quarter);

        // Where bitrv2 takes each pair from: run it once on the pair indices.
        std::vector<double> indices(n, 0.0);
        for (size_t k = 0; k < n / 2; ++k)
            indices[2 * k] = static_cast<double>(k);
        bitrv2(static_cast<int>(n), ip.data() + 2, indices.data());
        reversedSource.resize(n / 2);
        for (size_t k = 0; k < n / 2; ++k)
            reversedSource[k] = static_cast<int>(indices[2 * k]);
    }
    else
    {
        reversedSource.clear();
    }
}

template <typename T>
void OouraFFTProcessor::copyBitReversed(const T* in, double* a) const noexcept
{
    const int* source = reversedSource.data();
    const size_t pairs = size / 2;
    for (size_t k = 0; k < pairs; ++k)
    {
        const T* pair = in + 2 * source[k];
        if constexpr (std::is_same_v<T, double>)
        {
            std::memcpy(a + 2 * k, pair, 2 * sizeof(double));
        }
        else
        {
            a[2 * k] = static_cast<double>(pair[0]);
            a[2 * k + 1] = static_cast<double>(pair[1]);
        }
    }
}

void OouraFFTProcessor::rdft(int direction, double* a, bool bitReversed) noexcept
{
    const int n = static_cast<int>(size);
    const int nw = n >> 2;
    const int nc = n >> 2;
    if (direction >= 0)
    {
        if (n > 4)
        {
            if (!bitReversed)
                bitrv2(n, ip.data() + 2, a);
            forwardStages()(n, a, w.data());
        }
        else if (n == 4)
        {
            cftfsub(n, a, w.data());
        }
        const double xi = a[0] - a[1];
        a[0] += a[1];
        a[1] = xi;
    }
    else
    {
        a[1] = 0.5 * (a[0] - a[1]);
        a[0] -= a[1];
        if (n > 4)
        {
            rftbsub(n, a, nc, w.data() + nw);
            bitrv2(n, ip.data() + 2, a);
            backwardStages()(n, a, w.data());
        }
        else if (n == 4)
        {
            cftfsub(n, a, w.data());
        }
    }
}

template <typename T>
PYRAVIN_FFT_INLINE void OouraFFTProcessor::forwardInto(const T* in, double* a) noexcept
{
    const size_t n = size;
    if (n > 4)
    {
        copyBitReversed(in, a);
        rdft(1, a, true);
    }
    else
    {
        if constexpr (std::is_same_v<T, double>)
            std::memcpy(a, in, n * sizeof(double));
        else
            widen(in, a, n);
        rdft(1, a);
    }
}

template <typename T>
void OouraFFTProcessor::forwardInterleaved(const T* in, T* out) noexcept
{
    const size_t n = size;
    if constexpr (std::is_same_v<T, double>)
    {
        // The caller's n + 2 doubles serve as the work buffer.
        if (in == out)
            rdft(1, out);
        else
            forwardInto(in, out);
    }
    else
    {
        double* a = work.data();
        forwardInto(in, a);
        narrow(a, out, n);
    }
    out[n] = out[1];
    out[1] = 0;
    out[n + 1] = 0;
}

template <typename T>
void OouraFFTProcessor::forwardSplit(const T* in, T* re, T* im) noexcept
{
    const size_t n = size;
    double* a = work.data();
    forwardInto(in, a);
    for (size_t k = 0; k < n / 2; ++k)
    {
        re[k] = static_cast<T>(a[2 * k]);
        im[k] = static_cast<T>(-a[2 * k + 1]);
    }
    re[n / 2] = static_cast<T>(a[1]);
    im[0] = 0;
    im[n / 2] = 0;
}

template <typename T>
void OouraFFTProcessor::inverseSplit(T* out, const T* re, const T* im) noexcept
{
    const size_t n = size;
    double* a = work.data();
    for (size_t k = 0; k < n / 2; ++k)
    {
        a[2 * k] = static_cast<double>(re[k]);
        a[2 * k + 1] = -static_cast<double>(im[k]);
    }
    a[1] = static_cast<double>(re[n / 2]);
    rdft(-1, a);
    const double s = scale;
    if constexpr (std::is_same_v<T, float>)
    {
        narrow(a, out, n, s);
    }
    else
    {
        for (size_t j = 0; j < n; ++j)
            out[j] = a[j] * s;
    }
}

void OouraFFTProcessor::fft(const float* in, float* out) noexcept
{
    forwardInterleaved(in, out);
}
void OouraFFTProcessor::fft(const float* in, float* re, float* im) noexcept
{
    forwardSplit(in, re, im);
}
void OouraFFTProcessor::ifft(float* out, const float* re, const float* im) noexcept
{
    inverseSplit(out, re, im);
}
void OouraFFTProcessor::fft(const double* in, double* out) noexcept
{
    forwardInterleaved(in, out);
}
void OouraFFTProcessor::fft(const double* in, double* re, double* im) noexcept
{
    forwardSplit(in, re, im);
}
void OouraFFTProcessor::ifft(double* out, const double* re, const double* im) noexcept
{
    inverseSplit(out, re, im);
}

void OouraFFTProcessor::fftZeroPadded(const double* in, int count, double* out) noexcept
{
    const size_t n = size;
    const size_t values = static_cast<size_t>(std::max(0, count));
    if (n > 4)
    {
        // As copyBitReversed, with the pairs beyond the values read as zeros.
        const int* source = reversedSource.data();
        for (size_t k = 0; k < n / 2; ++k)
        {
            const size_t at = 2 * static_cast<size_t>(source[k]);
            if (at < values)
                std::memcpy(out + 2 * k, in + at, 2 * sizeof(double));
            else
                out[2 * k] = out[2 * k + 1] = 0.0;
        }
        rdft(1, out, true);
    }
    else
    {
        for (size_t j = 0; j < n; ++j)
            out[j] = j < values ? in[j] : 0.0;
        rdft(1, out);
    }
    out[n] = out[1];
    out[1] = 0;
    out[n + 1] = 0;
}

void OouraFFTProcessor::ifftLeading(double* data, int count) noexcept
{
    const size_t n = size;
    data[1] = data[n];
    rdft(-1, data);
    const double s = scale;
    const size_t scaled = std::min(n, static_cast<size_t>(std::max(0, count)));
    for (size_t j = 0; j < scaled; ++j)
        data[j] *= s;
}

} // namespace Pyravin
