#pragma once

#include "models/graphiceq/GraphicEqualiserSingleBandFilter.h"
#include "pyravin_dsp/filters/IIRFilter.h"

namespace Pyravin
{

/** Input network of the ten-band equaliser: a first-order treble lift (zero near 3.1 kHz, pole near
    33.9 kHz). */
class MarrowindGEQ10InputFilter : public IIRFilter<double, 1>
{
public:
    explicit MarrowindGEQ10InputFilter(float sampleRate) : IIRFilter<double, 1>(sampleRate)
    {
        analogA[0] = 1.0;
        analogA[1] = 4.7001e-06;
        analogB[0] = 1.0;
        analogB[1] = 5.17002e-05;
        updateDigitalCoefficients();
    }
};

/** Output network of the ten-band equaliser: a first-order low-pass near 3.4 kHz. */
class MarrowindGEQ10OutputFilter : public IIRFilter<double, 1>
{
public:
    explicit MarrowindGEQ10OutputFilter(float sampleRate) : IIRFilter<double, 1>(sampleRate)
    {
        analogA[0] = 1.0;
        analogA[1] = 4.70001e-05;
        analogB[0] = 1.0;
        analogB[1] = 0.0;
        updateDigitalCoefficients();
    }
};

/** Component values of the ten-band equaliser's slider bands. */
struct MarrowindGEQ10BandFamily
{
    static constexpr double potentiometer = 50000.0; // Rpot, ohm
    static constexpr double stageResistor = 2400.0;  // Ra, ohm
    static constexpr double gyratorLoad = 470.0;     // Rb, ohm
};

/** One slider band of the ten-band equaliser (50 kohm slider, Ra 2.4 kohm, Rb 470 ohm). */
class MarrowindGEQ10SingleBandFilter : public GraphicEqualiserSingleBandFilter<MarrowindGEQ10BandFamily>
{
public:
    using GraphicEqualiserSingleBandFilter<MarrowindGEQ10BandFamily>::GraphicEqualiserSingleBandFilter;
};

} // namespace Pyravin
