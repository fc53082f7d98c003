/*
 * Computes second-order filter coefficients and runs samples through them one at a time. The
 * static designs each turn a frequency and shape into cosW and alpha through Prototype, then hand
 * six raw coefficients to the private constructor, which normalises them. A finished filter keeps
 * its coefficients and the last two inputs and outputs, so samples must be fed in order and each
 * signal needs its own instance.
 */
#pragma once

#include <cmath>
#include <numbers>

namespace Pyravin::Cabinets
{

/** Second-order section in direct form I, double precision, with the designs of Robert Bristow-Johnson's
    "Audio EQ Cookbook" (bilinear transform with frequency prewarping). */
class Biquad
{
public:
    static Biquad highPass(double sampleRate, double frequencyHz, double q)
    {
        const Prototype p(sampleRate, frequencyHz, q);
        // The numerator sums to zero at DC and equals the denominator at half the sample rate, so
        // the pass band has unity gain.
        return Biquad((1.0 + p.cosW) / 2.0, -(1.0 + p.cosW), (1.0 + p.cosW) / 2.0, 1.0 + p.alpha,
                      -2.0 * p.cosW, 1.0 - p.alpha);
    }

    static Biquad lowPass(double sampleRate, double frequencyHz, double q)
    {
        const Prototype p(sampleRate, frequencyHz, q);
        return Biquad((1.0 - p.cosW) / 2.0, 1.0 - p.cosW, (1.0 - p.cosW) / 2.0, 1.0 + p.alpha, -2.0 * p.cosW,
                      1.0 - p.alpha);
    }

    static Biquad peaking(double sampleRate, double frequencyHz, double q, double gainDb)
    {
        const Prototype p(sampleRate, frequencyHz, q);
        // Dividing by 40 gives the square root of the linear gain, because it is applied twice:
        // alpha is multiplied by it above and divided by it below. For 12 dB, a is about 1.995 and
        // the centre gain a * a about 3.98.
        const double a = std::pow(10.0, gainDb / 40.0);
        return Biquad(1.0 + p.alpha * a, -2.0 * p.cosW, 1.0 - p.alpha * a, 1.0 + p.alpha / a, -2.0 * p.cosW,
                      1.0 - p.alpha / a);
    }

    /** Shelves with the cookbook's shelf slope S = 1. */
    static Biquad lowShelf(double sampleRate, double frequencyHz, double gainDb)
    {
        const double a = std::pow(10.0, gainDb / 40.0);
        // At slope 1 the cookbook's alpha no longer depends on the gain and equals that of Q =
        // 1/sqrt(2).
        const Prototype p(sampleRate, frequencyHz, 1.0 / std::sqrt(2.0));
        const double k = 2.0 * std::sqrt(a) * p.alpha;
        return Biquad(a * ((a + 1.0) - (a - 1.0) * p.cosW + k), 2.0 * a * ((a - 1.0) - (a + 1.0) * p.cosW),
                      a * ((a + 1.0) - (a - 1.0) * p.cosW - k), (a + 1.0) + (a - 1.0) * p.cosW + k,
                      -2.0 * ((a - 1.0) + (a + 1.0) * p.cosW), (a + 1.0) + (a - 1.0) * p.cosW - k);
    }

    static Biquad highShelf(double sampleRate, double frequencyHz, double gainDb)
    {
        const double a = std::pow(10.0, gainDb / 40.0);
        const Prototype p(sampleRate, frequencyHz, 1.0 / std::sqrt(2.0));
        const double k = 2.0 * std::sqrt(a) * p.alpha;
        return Biquad(a * ((a + 1.0) + (a - 1.0) * p.cosW + k), -2.0 * a * ((a - 1.0) + (a + 1.0) * p.cosW),
                      a * ((a + 1.0) + (a - 1.0) * p.cosW - k), (a + 1.0) - (a - 1.0) * p.cosW + k,
                      2.0 * ((a - 1.0) - (a + 1.0) * p.cosW), (a + 1.0) - (a - 1.0) * p.cosW - k);
    }

    double process(double x) noexcept
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older value must move first; otherwise x2 would receive the new sample. The same
        // holds for y2.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

private:
    struct Prototype
    {
        Prototype(double sampleRate, double frequencyHz, double q)
        {
            // Angle per sample: 12 kHz at 48 kHz gives pi/2, so cosW is 0 and, for q = 1, alpha is
            // 0.5.
            const double w = 2.0 * std::numbers::pi * frequencyHz / sampleRate;
            cosW = std::cos(w);
            alpha = std::sin(w) / (2.0 * q);
        }
        double cosW;
        double alpha;
    };

    Biquad(double nb0, double nb1, double nb2, double na0, double na1, double na2) noexcept
        : b0(nb0 / na0), b1(nb1 / na0), b2(nb2 / na0), a1(na1 / na0), a2(na2 / na0)
    {
    }

    double b0, b1, b2, a1, a2;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};

} // namespace Pyravin::Cabinets
