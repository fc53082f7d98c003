#pragma once

#include <cmath>

/**
 * Fourth-order Butterworth high-pass at a few hertz: two biquads from the bilinear transform of the analog
 * prototype s^2 / (s^2 + (w0/Q) s + w0^2) with Q = 1/(2 cos(pi/8)) and 1/(2 cos(3 pi/8)), the cut-off
 * pre-warped. It keeps the sub-audio swell of a power-amp network with a large gain near 1 Hz off the output
 * while leaving the audio band untouched (about -0.0001 dB at 20 Hz for a 5 Hz cut-off). Direct form I in
 * double precision.
 */
class SubsonicFilter
{
public:
    static constexpr double defaultCutoffHz = 5.0;

    void setSampleRate(double sampleRate, double cutoffHz = defaultCutoffHz) noexcept
    {
        const double pi = 3.14159265358979323846;
        const double k = std::tan(pi * cutoffHz / sampleRate);
        const double qs[2] = {1.0 / (2.0 * std::cos(pi / 8.0)), 1.0 / (2.0 * std::cos(3.0 * pi / 8.0))};
        for (int i = 0; i < 2; ++i)
        {
            const double norm = 1.0 / (1.0 + k / qs[i] + k * k);
            Section& s = sections[i];
            s.b0 = norm;
            s.b1 = -2.0 * norm;
            s.b2 = norm;
            s.a1 = 2.0 * (k * k - 1.0) * norm;
            s.a2 = (1.0 - k / qs[i] + k * k) * norm;
        }
    }

    void reset() noexcept
    {
        for (Section& s : sections)
            s.x1 = s.x2 = s.y1 = s.y2 = 0.0;
    }

    void process(double* samples, int n) noexcept
    {
        for (Section& s : sections)
        {
            double x1 = s.x1, x2 = s.x2, y1 = s.y1, y2 = s.y2;
            for (int i = 0; i < n; ++i)
            {
                const double x = samples[i];
                const double y = s.b0 * x + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2;
                x2 = x1;
                x1 = x;
                y2 = y1;
                y1 = y;
                samples[i] = y;
            }
            s.x1 = x1;
            s.x2 = x2;
            s.y1 = y1;
            s.y2 = y2;
        }
    }

private:
    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    };
    Section sections[2];
};
