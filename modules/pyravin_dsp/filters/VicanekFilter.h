#pragma once

#include "pyravin_core/containers/Array.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace Pyravin
{

/** Matched second-order digital filters after Vicanek ("Matched Second Order Digital Filters",
    2016): the poles are the exact images of the analog poles (matched z-transform) and the zeros
    are chosen so that the digital magnitude equals the analog one at 0 Hz, at the centre
    frequency and at Nyquist. Also offers matched first-order shelves and the two shelves of the
    audio EQ cookbook, with a dry/wet mix.

    A plain record: the owner writes the parameter fields, calls updateCoefficients() and runs
    process() per sample. Parameters are single precision; coefficients and memories double. */
template <typename T>
struct VicanekFilter
{
    enum Type : int32_t
    {
        lowPass = 0,
        highPass = 1,
        bandPass = 2,
        peakingConstantQ = 3,
        peaking = 4,
        firstOrderHighShelf = 5,
        firstOrderLowShelf = 6,
        cookbookHighShelf = 7,
        cookbookLowShelf = 8
    };

    /** Highest frequency/sampleRate a design uses. It stays below Nyquist so that a corner above
        it (a 22 kHz low-pass at 32 kHz) designs at the band edge instead of folding back. */
    static constexpr float maxFrequencyRatio = 0.499f;

    /** Highest frequency of the cookbook shelves, in Hz. */
    static constexpr float maxShelfFrequency = 22000.0f;

    float sampleRate = 44100.0f;
    float frequency = 1000.0f;
    float Q = 0.7071068f;
    float gain = 1.0f;
    float outputGain = 1.0f;
    float mix = 1.0f;
    double a0 = 1, a1 = 0, a2 = 0;
    double b0 = 0, b1 = 0, b2 = 0;
    int32_t type = lowPass;
    bool option = false;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    /** Recomputes the coefficients from the parameters; the memories are kept. */
    void updateCoefficients() noexcept
    {
        if (type == cookbookHighShelf || type == cookbookLowShelf)
        {
            designCookbookShelf();
        }
        else
        {
            designMatched();
        }
        b0 *= outputGain;
        b1 *= outputGain;
        b2 *= outputGain;
    }

    T process(T x) noexcept
    {
        const double in = static_cast<double>(x);
        const double y = ((b1 * x1 + b0 * in) + b2 * x2) - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = y;
        return static_cast<T>(in * static_cast<double>(1.0f - mix) + y * static_cast<double>(mix));
    }

    /** process() over a block (in and out may be the same), the memories in locals meanwhile. */
    void process(const T* in, T* out, int n) noexcept
    {
        Running running(*this);
        for (int i = 0; i < n; ++i)
            out[i] = running.process(in[i]);
        running.storeTo(*this);
    }

    void resetMemory() noexcept { x1 = x2 = y1 = y2 = 0; }

    bool operator==(const VicanekFilter&) const = default;

    class Chain;

    /** A filter's coefficients, mix and memories taken into locals for a loop that runs several filters
        sample by sample: process() computes exactly what the filter's own process() does, and storeTo()
        hands the memories back. */
    struct Running
    {
        double b0, b1, b2, a1, a2, dry, wet, xm1, xm2, ym1, ym2;

        explicit Running(const VicanekFilter& f) noexcept
            : b0(f.b0), b1(f.b1), b2(f.b2), a1(f.a1), a2(f.a2), dry(static_cast<double>(1.0f - f.mix)),
              wet(static_cast<double>(f.mix)), xm1(f.x1), xm2(f.x2), ym1(f.y1), ym2(f.y2)
        {
        }

        T process(T input) noexcept
        {
            const double x = static_cast<double>(input);
            const double y = ((b1 * xm1 + b0 * x) + b2 * xm2) - a1 * ym1 - a2 * ym2;
            xm2 = xm1;
            xm1 = x;
            ym2 = ym1;
            ym1 = y;
            return static_cast<T>(x * dry + y * wet);
        }

        void storeTo(VicanekFilter& f) const noexcept
        {
            f.x1 = xm1;
            f.x2 = xm2;
            f.y1 = ym1;
            f.y2 = ym2;
        }
    };

private:
    void designMatched() noexcept
    {
        const float ratio = std::min(frequency / sampleRate, maxFrequencyRatio);
        const double w0 = 2.0 * std::numbers::pi * static_cast<double>(ratio);

        double qp = Q;
        if (type == peakingConstantQ)
            qp = static_cast<double>(Q) * static_cast<double>(std::sqrt(gain));
        else if (type == peaking && gain < 1.0f)
            qp = static_cast<double>(Q * gain); // a cut narrows the poles as a boost widens the zeros
        const double zeta = 1.0 / (2.0 * qp);

        if (type != firstOrderHighShelf && type != firstOrderLowShelf)
        {
            const double decay = std::exp(-zeta * w0);
            a1 = zeta <= 1.0 ? -2.0 * decay * std::cos(std::sqrt(1.0 - zeta * zeta) * w0)
                             : -2.0 * decay * std::cosh(std::sqrt(zeta * zeta - 1.0) * w0);
            a2 = std::exp(-2.0 * zeta * w0);
        }

        const double sinHalf = std::sin(w0 / 2.0);
        const double phi1 = sinHalf * sinHalf;
        const double phi0 = 1.0 - phi1;
        const double phi2 = 4.0 * phi0 * phi1;
        const double A0 = (1.0 + a1 + a2) * (1.0 + a1 + a2);
        const double A1 = (1.0 - a1 + a2) * (1.0 - a1 + a2);
        const double A2 = -4.0 * a2;
        const double q = Q;
        const double g = gain;

        switch (type)
        {
        case lowPass:
        {
            const double r1 = (A0 * phi0 + A1 * phi1 + A2 * phi2) * q * q;
            const double bb1 = (r1 - A0 * phi0) / phi1;
            const double s0 = std::sqrt(std::max(A0, 0.0));
            const double s1 = std::sqrt(std::max(bb1, 0.0));
            b0 = 0.5 * (s0 + s1);
            b1 = s0 - b0;
            b2 = 0;
            break;
        }
        case highPass:
            b0 = q * std::sqrt(A0 * phi0 + A1 * phi1 + A2 * phi2) / (4.0 * phi1);
            b1 = -2.0 * b0;
            b2 = b0;
            break;
        case bandPass:
        {
            const double r1 = A0 * phi0 + A1 * phi1 + A2 * phi2;
            const double r2 = -A0 + A1 + 4.0 * (phi0 - phi1) * A2;
            const double bb2 = (r1 - r2 * phi1) / (4.0 * phi1 * phi1);
            const double bb1 = r2 + 4.0 * (phi1 - phi0) * bb2;
            b1 = -0.5 * std::sqrt(bb1);
            b0 = 0.5 * (std::sqrt(bb2 + b1 * b1) - b1);
            b2 = -b0 - b1;
            break;
        }
        case peakingConstantQ:
        case peaking:
        {
            const double r1 = (A0 * phi0 + A1 * phi1 + A2 * phi2) * g * g;
            const double r2 = (A1 - A0 + 4.0 * (phi0 - phi1) * A2) * g * g;
            const double bb2 = (r1 - phi1 * r2 - A0) / (4.0 * phi1 * phi1);
            const double bb1 = r2 + A0 + 4.0 * (phi1 - phi0) * bb2;
            const double w = 0.5 * (std::sqrt(A0) + std::sqrt(bb1));
            b0 = 0.5 * (w + std::sqrt(w * w + bb2));
            b1 = 0.5 * (std::sqrt(A0) - std::sqrt(bb1));
            b2 = -bb2 / (4.0 * b0);
            break;
        }
        case firstOrderHighShelf:
        case firstOrderLowShelf:
        {
            const double w0Squared = w0 * w0;
            const double cp =
                shelfCoefficient(type == firstOrderHighShelf ? 1.0 / (w0Squared * g) : g / w0Squared);
            const double cz =
                shelfCoefficient(type == firstOrderHighShelf ? g / w0Squared : 1.0 / (w0Squared * g));
            b0 = (type == firstOrderHighShelf ? 1.0 : g) * (1.0 + cp) / (1.0 + cz);
            a1 = cp;
            a2 = 0;
            b1 = cz * b0;
            b2 = 0;
            break;
        }
        default:
            break;
        }
    }

    static double shelfCoefficient(double r) noexcept
    {
        constexpr double k = 0.20264236728467555; // 2/π²
        const double v = k * (1.0 + r) - 0.5;
        return -v / (std::sqrt(2.0 * v + 1.0) + v + 1.0);
    }

    void designCookbookShelf() noexcept
    {
        const double A = std::pow(10.0, static_cast<double>(20.0f * std::log10(gain)) / 40.0);
        const float limited = std::min({frequency, maxShelfFrequency, maxFrequencyRatio * sampleRate});
        const double w =
            2.0 * std::numbers::pi * static_cast<double>(limited) / static_cast<double>(sampleRate);
        const double alpha = std::sin(w) / static_cast<double>(2.0f * Q);
        const double s = 2.0 * std::sqrt(A) * alpha;
        const double c = std::cos(w);
        double norm;
        if (type == cookbookHighShelf)
        {
            b0 = A * ((A + 1) + (A - 1) * c + s);
            b1 = -2 * A * ((A - 1) + (A + 1) * c);
            b2 = A * ((A + 1) + (A - 1) * c - s);
            norm = (A + 1) - (A - 1) * c + s;
            a1 = 2 * ((A - 1) - (A + 1) * c);
            a2 = (A + 1) - (A - 1) * c - s;
        }
        else
        {
            b0 = A * ((A + 1) - (A - 1) * c + s);
            b1 = 2 * A * ((A - 1) - (A + 1) * c);
            b2 = A * ((A + 1) - (A - 1) * c - s);
            norm = (A + 1) + (A - 1) * c + s;
            a1 = -2 * ((A - 1) + (A + 1) * c);
            a2 = (A + 1) + (A - 1) * c - s;
        }
        a1 /= norm;
        a2 /= norm;
        b0 /= norm;
        b1 /= norm;
        b2 /= norm;
        a0 = 1;
    }
};

} // namespace Pyravin

namespace Pyravin
{

/** Several matched filters in series over a block: the first filters from in to out, every
    further one filters out in place. */
template <typename T>
class VicanekFilter<T>::Chain : public Array<VicanekFilter<T>>
{
public:
    void process(const T* in, T* out, int n) noexcept
    {
        if (n <= 0 || this->size() == 0)
            return;
        (*this)[0].process(in, out, n);
        for (int f = 1; f < this->size(); ++f)
            (*this)[f].process(out, out, n);
    }
};

} // namespace Pyravin
