#pragma once

#include "devices/junctions/WrightOmega.h"

#include <cmath>

namespace Pyravin
{

/**
    Input buffer of the TS-type boost: an NPN emitter follower biased at 4.5 V. The input couples
    through 27 nF and 1 kohm into the base, which 510 kohm ties to the bias; the 10 kohm emitter
    resistor and, through 1 uF, the 10 kohm load to the bias. The base-emitter junction is a Shockley
    diode (base current neglected); the capacitors are trapezoidal companions. The output rests at 4.5 V.

    process() takes the emitter voltage in closed form through the Wright omega function; where the
    solution lies outside its table (the junction nearly cut off, or an extreme current), and always in
    processByNewton(), Newton's method from a cubic guess in the base voltage finds it, stepping until a
    step is at most 1e-6 V.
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

    /** The same sample with the emitter voltage found by Newton's method from the cubic guess. */
    double processByNewton(double x) noexcept;

    /** All the state the next sample depends on, for a caller that keeps it in locals over a block. */
    struct State
    {
        double uIn, hIn, uOut, hOut, outputWave;
    };
    State getState() const noexcept { return {uIn, hIn, uOut, hOut, outputWave}; }
    void setState(const State& state) noexcept
    {
        uIn = state.uIn, hIn = state.hIn, uOut = state.uOut, hOut = state.hOut, outputWave = state.outputWave;
    }

    /**
        process() on a state the caller holds: the output in y and true, or false with nothing changed where
        the closed form does not apply (the caller then hands the state back and runs processByNewton()).
    */
    [[gnu::always_inline]] bool processClosedForm(State& state, double x, double& y) const noexcept;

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

    /** The output capacitor's wave hOut - kOut uOut, all its state the next sample depends on. */
    void takeOverOutputWave() noexcept { outputWave = hOut - kOut * uOut; }

    WrightOmega omega;

    double kIn = 0.0;  // 2 fs C_in
    double kOut = 0.0; // 2 fs C_out
    double uIn = 0.0;  // input minus node a
    double hIn = 0.0;
    double uOut = 0.0; // emitter minus output
    double hOut = 0.0;

    // The closed form's coefficients at the sample rate (see setSampleRate).
    double baseGain = 0.0, baseRest = 0.0;
    double emitterAtNoWave = 0.0, emitterPerWave = 0.0;
    double shiftedArgumentAtNoWave = 0.0, argumentPerWave = 0.0;
    double waveAtNoWave = 0.0, wavePerWave = 0.0, wavePerOmega = 0.0;
    double inverseOutputNode = 0.0;
    double outputWave = 0.0;
};

inline bool DidurarivOvizudAvurazoroTSInputBuffer::processClosedForm(State& state, double x,
                                                                     double& y) const noexcept
{
    const double vB = baseGain * (state.hIn + kIn * (x - state.uIn)) + baseRest;
    const double s = state.outputWave;
    const double w =
        omega.atShifted((vB * inverseThermalVoltage + shiftedArgumentAtNoWave) + argumentPerWave * s);
    if (std::isnan(w)) [[unlikely]]
        return false;
    // The next sample's wave straight from w, so that it does not wait for the output node.
    state.outputWave = (wavePerWave * s + waveAtNoWave) + wavePerOmega * w;

    const double vE = (emitterAtNoWave + emitterPerWave * s) + (1.0 / inverseThermalVoltage) * w;
    // The output node from the capacitor's own state, which the wave above follows: a rounding difference
    // between the two then decays instead of adding up.
    const double vO = (state.hOut + kOut * (vE - state.uOut) + gLoad * bias) * inverseOutputNode;
    constexpr double baseToNodeA = (gBias + gIn) / gIn;
    constexpr double biasToNodeA = gBias / gIn * bias;
    const double va = baseToNodeA * vB - biasToNodeA;
    state.hIn = kIn * (state.uIn - (x - va)) - state.hIn;
    state.uIn = x - va;
    state.hOut = kOut * (state.uOut - (vE - vO)) - state.hOut;
    state.uOut = vE - vO;
    y = vO;
    return true;
}

inline double DidurarivOvizudAvurazoroTSInputBuffer::process(double x) noexcept
{
    State state = getState();
    double y;
    if (!processClosedForm(state, x, y))
        return processByNewton(x);
    setState(state);
    return y;
}

} // namespace Pyravin
