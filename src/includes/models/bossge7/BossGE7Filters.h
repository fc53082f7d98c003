#pragma once

#include "models/graphiceq/GraphicEqualiserSingleBandFilter.h"
#include "pyravin_dsp/filters/IIRFilter.h"

namespace Pyravin
{

/** Input network of the GE-7: blocks DC (-3 dB near 7 Hz) and lifts the treble from about 1 kHz
    (pre-emphasis that the output network takes back). */
class BossGE7InputFilter : public IIRFilter<double, 2>
{
public:
    explicit BossGE7InputFilter(float sampleRate) : IIRFilter<double, 2>(sampleRate)
    {
        constexpr double a[3] = {1.0, 0.02256705109, 1.59051390627141e-07};
        constexpr double b[3] = {0.0, 0.02209000047, 1.71308616344864e-06};
        for (int k = 0; k <= 2; ++k)
        {
            analogA[k] = a[k];
            analogB[k] = b[k];
        }
        updateDigitalCoefficients();
    }
};

/** Output network of the GE-7: the treble de-emphasis, the input network's pole and zero swapped;
    both together are flat at about -0.18 dB from 100 Hz up. */
class BossGE7OutputFilter : public IIRFilter<double, 1>
{
public:
    explicit BossGE7OutputFilter(float sampleRate) : IIRFilter<double, 1>(sampleRate)
    {
        analogA[0] = 1.0;
        analogA[1] = 7.75503e-05;
        analogB[0] = 1.0;
        analogB[1] = 7.05015e-06;
        updateDigitalCoefficients();
    }
};

/** Level stage of the GE-7: a 10 kohm linear pot in a first-order network, unity at DC and a flat
    gain above about 10 Hz from -14.13 dB (position 0) through 0 dB (0.5) to +14.13 dB (1).
    Parameter 0 is the position, clamped like a slider. */
class BossGE7LevelFilter : public ParametricIIRFilter<double, 1, 1>
{
public:
    static constexpr double potentiometer = 10000.0; // ohm

    explicit BossGE7LevelFilter(float sampleRate) : ParametricIIRFilter<double, 1, 1>(sampleRate)
    {
        parameters[0] = 0.5f;
        onParameterValueChange();
    }

    using ParametricIIRFilter<double, 1, 1>::onParameterValueChange;

    void onParameterValueChange() noexcept override
    {
        const double x = clampSliderPosition(parameters[0]);
        const double Ru = x * potentiometer;
        const double Rl = (1.0 - x) * potentiometer;
        analogA[0] = Ru + Rl;
        analogA[1] = 0.0220001 * Ru + 0.1220002 * Rl + 1e-05 * Ru * Rl;
        analogB[0] = Ru + Rl;
        analogB[1] = 0.1220001 * Ru + 0.0220001 * Rl + 1e-05 * Ru * Rl;
        updateDigitalCoefficients();
    }
};

/** Component values of the GE-7's slider bands. */
struct BossGE7BandFamily
{
    static constexpr double potentiometer = 10000.0; // Rpot, ohm
    static constexpr double stageResistor = 3300.0;  // Ra, ohm
    static constexpr double gyratorLoad = 330.0;     // Rb, ohm
};

/** One slider band of the GE-7 (10 kohm slider, Ra 3.3 kohm, Rb 330 ohm). */
class BossGE7SingleBandFilter : public GraphicEqualiserSingleBandFilter<BossGE7BandFamily>
{
public:
    using GraphicEqualiserSingleBandFilter<BossGE7BandFamily>::GraphicEqualiserSingleBandFilter;
};

} // namespace Pyravin
