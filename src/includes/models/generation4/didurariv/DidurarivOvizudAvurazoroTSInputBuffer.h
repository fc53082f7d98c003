#pragma once

namespace Pyravin
{

/**
    Input buffer of the TS-type boost: an NPN emitter follower biased at 4.5 V. The input couples
    through 27 nF and 1 kohm into the base, which 510 kohm ties to the bias; the 10 kohm emitter
    resistor and, through 1 uF, the 10 kohm load to the bias. The base-emitter junction is a Shockley
    diode (base current neglected), solved for the emitter voltage by Newton's method from a cubic
    guess; the capacitors are trapezoidal companions. The output rests at 4.5 V.
*/
class DidurarivOvizudAvurazoroTSInputBuffer
{
public:
    explicit DidurarivOvizudAvurazoroTSInputBuffer(double sampleRate) noexcept;

    void setSampleRate(double sampleRate) noexcept;

    /** Capacitor voltages at the operating point of a 0 V input, histories 0. */
    void resetMemory() noexcept;

    /** Output voltage for the input voltage x. A non-finite solve resets to rest and returns 4.5 V. */
    double process(double x) noexcept;

    static constexpr double saturationCurrent = 6.7e-15;        // A
    static constexpr double inverseThermalVoltage = 38.7596899; // 1/V
    static constexpr double bias = 4.5;                         // V
    static constexpr double restEmitter = 3.86075;              // V, at a 4.5 V base

private:
    static constexpr double inputCapacitor = 2.7e-8;
    static constexpr double outputCapacitor = 1e-6;
    static constexpr double gIn = 0.001;
    static constexpr double gBias = 1.0 / 510000.0;
    static constexpr double gEmitter = 1e-4;
    static constexpr double gLoad = 1e-4;

    double kIn = 0.0;  // 2 fs C_in
    double kOut = 0.0; // 2 fs C_out
    double uIn = 0.0;  // input minus node a
    double hIn = 0.0;
    double uOut = 0.0; // emitter minus output
    double hOut = 0.0;
};

} // namespace Pyravin
