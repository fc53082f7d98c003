#pragma once

#include "pyravin_dsp/fft/OouraFFTProcessor.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>

namespace Pyravin
{

/**
 * Period of one frame of N samples from its autocorrelation, computed through a real FFT of the frame
 * zero-padded to 2N (Wiener-Khinchin). Four criteria: the largest autocorrelation peak normalised by the
 * sum or the product of the two window energies, the first strong peak with a short look-ahead, and the
 * deepest minimum of a cumulative-mean-normalised difference function after de Cheveigne and Kawahara's
 * YIN ("YIN, a fundamental frequency estimator for speech and music", JASA 2002), weighted towards short
 * lags. The best lag is refined by the vertex of a parabola through its neighbours.
 *
 * All buffers are allocated at construction; detect() allocates nothing.
 */
template <typename T>
class PitchDetector
{
public:
    struct PitchInfo
    {
        /** Cycles per sample: 1 / refined lag. */
        double frequency = 0.0;
        /** 0 to 1: how periodic the frame is at that lag. */
        double confidence = 0.0;
    };

    enum Algorithm
    {
        NormalizedAutocorrelation = 0,
        SquaredNormalizedAutocorrelation = 1,
        FirstStrongPeak = 2,
        CumulativeMeanNormalizedDifference = 3
    };

    /** frameSize: a power of two, at least 4. */
    PitchDetector(int frameSize, float sampleRateHz)
        : sampleRate(sampleRateHz), size(frameSize), half(frameSize / 2),
          work(std::make_unique<double[]>(static_cast<size_t>(4 * frameSize))),
          leading(std::make_unique<double[]>(static_cast<size_t>(half))),
          lagging(std::make_unique<double[]>(static_cast<size_t>(half)))
    {
        transform.initialize(static_cast<unsigned long>(2 * frameSize));
    }

    PitchDetector(const PitchDetector&) = delete;
    PitchDetector& operator=(const PitchDetector&) = delete;
    virtual ~PitchDetector() = default;

    int getFrameSize() const noexcept { return size; }
    float getSampleRate() const noexcept { return sampleRate; }

    /** Reads frameSize samples. */
    void detect(const T* frame, Algorithm algorithm, PitchInfo& info) noexcept
    {
        const double energy = autocorrelate(frame);
        double lag = 1.0, offset = 0.0, confidence = 0.0;
        switch (algorithm)
        {
        case NormalizedAutocorrelation:
        case SquaredNormalizedAutocorrelation:
        case FirstStrongPeak:
            computeEnergies(frame, energy);
            pickPeak(algorithm, lag, offset, confidence);
            break;
        case CumulativeMeanNormalizedDifference:
            pickMinimum(frame, energy, lag, offset, confidence);
            break;
        default:
            lag = startLag();
            break;
        }
        info.frequency = 1.0 / (lag + offset);
        info.confidence = confidence >= 0.0 ? std::min(confidence, 1.0) : 0.0; // a NaN gives 0
    }

private:
    static constexpr double smallestNormal = 1.1754943508222875e-38;

    /** Vertex of the parabola through (-1, left), (0, mid), (1, right). */
    struct Vertex
    {
        double l, t;
        double value(double mid) const noexcept { return mid - l * l / t; }
    };

    static Vertex vertexOf(double left, double mid, double right) noexcept
    {
        return {(right - left) * 0.25, (left + right) * 0.5 - mid};
    }

    /** r(tau) for tau = 0 .. N/2 in work[]: power spectrum of the zero-padded frame, transformed back.
        Returns the frame's energy, summed in order while the spectrum is squared (the sum's additions wait
        on each other; the squares beside them do not). */
    double autocorrelate(const T* frame) noexcept
    {
        double* a = work.get();
        if constexpr (std::is_same_v<T, double>)
        {
            transform.fftZeroPadded(frame, size, a);
        }
        else
        {
            for (int i = 0; i < size; ++i)
                a[i] = static_cast<double>(frame[i]);
            std::fill(a + size, a + 2 * size + 2, 0.0);
            transform.fft(a);
        }
        double energy = 0.0;
        for (int k = 0; k < size; ++k)
        {
            const double re = a[2 * k], im = a[2 * k + 1];
            a[2 * k] = re * re + im * im;
            a[2 * k + 1] = 0.0;
            energy += static_cast<double>(frame[k]) * static_cast<double>(frame[k]);
        }
        const double re = a[2 * size], im = a[2 * size + 1];
        a[2 * size] = re * re + im * im;
        a[2 * size + 1] = 0.0;
        // Only r(0) .. r(N/2) are read.
        transform.ifftLeading(a, half + 1);
        return energy;
    }

    /** A(tau) and B(tau) for tau < N/2 by running subtraction from the frame's energy. */
    void computeEnergies(const T* frame, double energy) noexcept
    {
        double a = energy, b = energy;
        for (int tau = 0; tau < half; ++tau)
        {
            if (tau > 0)
            {
                const double last = frame[size - tau], first = frame[tau - 1];
                a -= last * last;
                b -= first * first;
            }
            leading[tau] = a;
            lagging[tau] = b;
        }
    }

    double difference(int tau) const noexcept { return leading[tau] + lagging[tau] - 2.0 * work[tau]; }

    int startLag() const noexcept
    {
        for (int tau = 1; tau < half; ++tau)
            if (!(work[tau] >= 0.0))
                return tau;
        return half;
    }

    void pickPeak(Algorithm algorithm, double& lag, double& offset, double& confidence) const noexcept
    {
        const double* r = work.get();
        const int start = startLag();
        double bestNum = 0.0, bestDen = 1.0;
        int best = start;
        const auto consider = [&](int tau, double weight) -> bool
        {
            const double p = vertexOf(r[tau - 1], r[tau], r[tau + 1]).value(r[tau]) * weight;
            const double num = algorithm == NormalizedAutocorrelation ? p : p * p;
            const double den = algorithm == NormalizedAutocorrelation ? leading[tau] + lagging[tau]
                                                                      : leading[tau] * lagging[tau];
            if (!(bestDen * num > bestNum * den))
                return false;
            bestNum = num;
            bestDen = den;
            best = tau;
            return algorithm == FirstStrongPeak && weight == 1.0 &&
                   p * p > 0.25 * leading[tau] * lagging[tau];
        };
        const auto isPeak = [r](int tau)
        { return r[tau] > 0.0 && r[tau] > r[tau - 1] && r[tau] >= r[tau + 1]; };

        bool strong = false;
        for (int tau = start; tau < half && !strong;)
        {
            if (isPeak(tau))
            {
                strong = consider(tau, 1.0);
                tau += 2;
            }
            else
                ++tau;
        }
        if (strong)
        {
            // A strong first peak wins unless a later one beats it by more than a weight that falls by
            // 0.1 / lag per peak.
            const double step = 0.1 / best;
            const int end = std::min(half, best + 2 + static_cast<int>(std::floor(0.5 / step)));
            double weight = 1.0;
            for (int tau = best + 2; tau < end;)
            {
                if (isPeak(tau))
                {
                    weight -= step;
                    consider(tau, weight);
                    tau += 2;
                }
                else
                    ++tau;
            }
        }

        lag = best;
        if (best > half - 2)
            return; // no neighbours beyond the energy tables: the plain lag, confidence 0
        const Vertex v = vertexOf(difference(best - 1), difference(best), difference(best + 1));
        double d = difference(best);
        if (std::abs(v.l) < std::abs(v.t))
        {
            offset = -v.l / v.t;
            d += v.l * offset;
        }
        const double m = leading[best] + lagging[best];
        confidence = m >= smallestNormal ? 1.0 - d / m : 0.0;
    }

    void pickMinimum(const T* frame, double energy, double& lag, double& offset, double& confidence) noexcept
    {
        // Weighted difference d_w in work[1 .. H-1] and its cumulative-mean normalisation D in leading[]; the
        // window energies A(tau) and B(tau) of difference() run beside it, as computeEnergies() forms them.
        double* dw = work.get();
        double* normalised = leading.get();
        double x = 0.0, sum = 0.0;
        double leadingEnergy = energy, laggingEnergy = energy;
        const double step = 1.0 / half;
        constexpr double c3 = static_cast<double>(0.4624f), c2 = static_cast<double>(-0.0152f),
                         c1 = static_cast<double>(0.5528f);
        for (int tau = 1; tau < half; ++tau)
        {
            const double last = frame[size - tau], first = frame[tau - 1];
            leadingEnergy -= last * last;
            laggingEnergy -= first * first;
            x += step;
            const double weighted =
                (leadingEnergy + laggingEnergy - 2.0 * dw[tau]) * (((c3 * x + c2) * x + c1) * x + 1.0);
            dw[tau] = weighted;
            sum += weighted;
            normalised[tau] = weighted * tau / sum;
        }
        normalised[0] = 1.0;

        double best = 1.0;
        int bestLag = 1;
        int limit = half - 1;
        constexpr double threshold = static_cast<double>(0.1f);
        for (int tau = 1; tau < limit;)
        {
            const double mid = normalised[tau];
            if (normalised[tau - 1] > mid && normalised[tau + 1] >= mid)
            {
                const double v = vertexOf(normalised[tau - 1], mid, normalised[tau + 1]).value(mid);
                if (best > v)
                {
                    bestLag = tau;
                    best = v;
                    if (v < threshold)
                        limit = std::min(limit, tau + 1 + tau / 5);
                }
                tau += 2;
            }
            else
                ++tau;
        }

        const Vertex v = vertexOf(dw[bestLag - 1], dw[bestLag], dw[bestLag + 1]);
        lag = bestLag;
        offset = std::abs(v.l) < std::abs(v.t) ? -v.l / v.t : 0.0;
        confidence = 1.0 - best;
    }

    OouraFFTProcessor transform;
    float sampleRate;
    int size;
    int half;
    std::unique_ptr<double[]> work;
    std::unique_ptr<double[]> leading;
    std::unique_ptr<double[]> lagging;
};

} // namespace Pyravin
