#pragma once

namespace Pyravin
{

/**
    The valve stage behind every tone stack of the Vudave Duzeder: a cathode follower's large-signal
    transfer curve from the tone stack's output voltage to the stage's output voltage, tabulated as a
    natural cubic spline on 219 knots from -4.3 V to 17.5 V (steps of 0.1 V), followed by a one-pole DC
    blocker at 10 Hz, y[n] = a / (1 + a) (x[n] - x[n-1] + y[n-1]) with a = fs / (2 pi 10).

    The curve falls from 316.85 V to 18.37 V, flat at both ends; outside the knots it holds its end values.
*/
class VudaveDuzederCathodeFollowerStage
{
public:
    /** One interval of the spline: y = c0 + c1 t + c2 t^2 + c3 t^3, t = (x - knot) * 10 from 0 to 1. */
    struct Interval
    {
        double c0, c1, c2, c3;
    };

    static constexpr int numKnots = 219;
    /** Knot k at (k - 43) / 10 V. */
    static const double xvalues[numKnots];
    /** Row k: the interval that starts at knot k; row 218 is zero and never evaluated. */
    static const Interval hcoeffs[numKnots];

    /** At or below this input the output is lowEndOutput, at or above highEndInput it is highEndOutput. */
    static constexpr double lowEndInput = -4.300000000000001;
    static constexpr double lowEndOutput = 316.84768512552296;
    static constexpr double highEndInput = 17.499999999999982;
    static constexpr double highEndOutput = 18.365050401152725;
    /** The curve's output at 0 V in, the DC blocker's input memory at rest. */
    static constexpr double idleOutput = 171.40713707742412;
    /** 2 pi times the DC blocker's corner frequency of 10 Hz, to eight digits (rad/s). */
    static constexpr double blockerAngularFrequency = 62.831853;

    explicit VudaveDuzederCathodeFollowerStage(double sampleRateHz) noexcept;

    /** The curve alone. A NaN input counts as 0 V (the stage at rest). */
    static double transfer(double x) noexcept;

    /** One sample: the curve, then the DC blocker. */
    double process(double x) noexcept
    {
        const double y = transfer(x);
        const double out = (y - previousInput + previousOutput) * coefficient;
        previousOutput = out;
        previousInput = y;
        return out;
    }

    /** A new rate moves the blocker's corner; its memory stays. */
    void setSampleRate(double sampleRateHz) noexcept;

    /** The blocker's memory at rest: the curve's idle output in, 0 out. */
    void reset() noexcept;

    double sampleRate;
    double samplePeriod;
    double previousInput;
    double previousOutput;
    double coefficient;
};

} // namespace Pyravin
