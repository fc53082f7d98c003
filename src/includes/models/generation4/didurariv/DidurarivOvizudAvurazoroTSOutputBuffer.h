#pragma once

#include "devices/junctions/WrightOmega.h"

#include <cmath>

namespace Pyravin
{

/**
    Output buffer of the TS-type boost: an NPN emitter follower with a 10 kohm emitter resistor whose
    emitter drives, through 10 uF and 470 ohm, a 100 kohm load; the load voltage is the boost's
    output. Shockley base-emitter junction (base current neglected), trapezoidal coupling capacitor. The
    output rests at 0 V.

    process() takes the emitter voltage in closed form through the Wright omega function; where the
    solution lies outside its table (the junction nearly cut off, or an extreme current), and always in
    processByNewton(), Newton's method from a cubic guess in the base voltage finds it, stepping until a
    step is at most 1e-6 V.
*/
class DidurarivOvizudAvurazoroTSOutputBuffer
{
public:
    explicit DidurarivOvizudAvurazoroTSOutputBuffer(double sampleRate) noexcept;

    void setSampleRate(double sampleRate) noexcept;

    /** Coupling capacitor at the emitter's rest voltage, history 0. */
    void resetMemory() noexcept;

    /** Load voltage for the base voltage vB. A non-finite solve resets to rest and returns 0 V. */
    double process(double vB) noexcept;

    /** The same sample with the emitter voltage found by Newton's method from the cubic guess. */
    double processByNewton(double vB) noexcept;

    /** All the state the next sample depends on, for a caller that keeps it in locals over a block. */
    struct State
    {
        double uC, hC, wave;
    };
    State getState() const noexcept { return {uC, hC, wave}; }
    void setState(const State& state) noexcept { uC = state.uC, hC = state.hC, wave = state.wave; }

    /**
        process() on a state the caller holds: the output in y and true, or false with nothing changed where
        the closed form does not apply (the caller then hands the state back and runs processByNewton()).
    */
    [[gnu::always_inline]] bool processClosedForm(State& state, double vB, double& y) const noexcept;

private:
    static constexpr double saturationCurrent = 6.7e-15;
    static constexpr double inverseThermalVoltage = 38.7596899;
    static constexpr double restEmitter = 3.86075;
    static constexpr double couplingCapacitor = 1e-5;
    static constexpr double gEmitter = 1.0 / 10000.0;
    static constexpr double gSeries = 1.0 / 470.0;
    static constexpr double gLoad = 1.0 / 100000.0;

    /** The coupling capacitor's wave kC uC + hC, all its state the next sample depends on. */
    void takeOverWave() noexcept { wave = kC * uC + hC; }

    WrightOmega omega;

    double kC = 0.0;
    double d = 0.0; // kC (Gs + Go) + Gs Go
    double uC = 0.0;
    double hC = 0.0;

    // The closed form's coefficients at the sample rate (see setSampleRate).
    double emitterAtNoWave = 0.0, emitterPerWave = 0.0;
    double shiftedArgumentAtNoWave = 0.0, argumentPerWave = 0.0;
    double wavePerWave = 0.0, waveAtNoWave = 0.0, wavePerOmega = 0.0;
    double loadPerCharge = 0.0; // gSeries / d
    double wave = 0.0;
};

inline bool DidurarivOvizudAvurazoroTSOutputBuffer::processClosedForm(State& state, double vB,
                                                                      double& y) const noexcept
{
    const double s = state.wave;
    const double w =
        omega.atShifted((vB * inverseThermalVoltage + shiftedArgumentAtNoWave) + argumentPerWave * s);
    if (std::isnan(w)) [[unlikely]]
        return false;
    // The next sample's wave straight from w, so that it does not wait for the load.
    state.wave = (wavePerWave * s + waveAtNoWave) + wavePerOmega * w;

    const double vE = (emitterAtNoWave + emitterPerWave * s) + (1.0 / inverseThermalVoltage) * w;
    // The load from the capacitor's own state, which the wave above follows: a rounding difference between
    // the two then decays instead of adding up.
    const double vO = loadPerCharge * (kC * (vE - state.uC) - state.hC);
    const double u = vE - vO * (1.0 + gLoad / gSeries);
    state.hC = kC * (u - state.uC) - state.hC;
    state.uC = u;
    y = vO;
    return true;
}

inline double DidurarivOvizudAvurazoroTSOutputBuffer::process(double vB) noexcept
{
    State state = getState();
    double y;
    if (!processClosedForm(state, vB, y))
        return processByNewton(vB);
    setState(state);
    return y;
}

} // namespace Pyravin
