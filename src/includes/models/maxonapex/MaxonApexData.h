#pragma once

#include "devices/diodes/ShockleyDiodeCurrentModelParameters.h"

namespace Pyravin
{

/** Circuit data and parameters of the Maxon Dado 808 overdrive. */
namespace MaxonApexData
{

/** The clipping diode pair (each diode: Is, 1 / (n Vt), leakage conductance). */
inline constexpr ShockleyDiodeCurrentModelParameters clippingDiodes = {4.1168128e-9, 17.515068693721172,
                                                                       1.92e-7};

/** The clipping op-amp stage: gain resistor at Overdrive 0, R and C1 from the inverting input to
    ground, C2 across the gain resistor (ohm, F). */
struct ClippingStage
{
    double gainResistor;
    double resistor;
    double capacitor1;
    double capacitor2;
};

inline constexpr ClippingStage clippingStage = {58000.0, 4700.0, 47 * 1e-9, 5.1e-11};

/** Overdrive law: the gain pot's audio taper r = x / (-4.5 x + 5.5) times 1 Mohm, plus 58 kohm. */
inline constexpr double gainPotentiometer = 1e6;      // ohm
inline constexpr double gainSeriesResistor = 58000.0; // ohm

/** Input buffer: 0.0051 s^2 (1 + 0.1 s) / ((1 + 0.511 s)(1 + 0.1 s)(1 + 0.01 s)), ascending powers of s,
    realised with the common factor. */
inline constexpr double inputNumerator[4] = {0.0, 0.0, 0.0050999999999999995, 0.0005099999999999999};
inline constexpr double inputDenominator[4] = {1.0, 0.621, 0.057210000000000004, 0.000511};

/** Tone, level and output buffer (ohm, F): the 20 kohm tone pot, 1 kohm in series with its network and
    its 220 nF capacitors; the 100 kohm level pot, 1 ohm in series with its upper leg and 6.8 kohm with
    its lower. */
inline constexpr double tonePotentiometer = 20000.0;
inline constexpr double toneSeriesResistor = 1000.0;
inline constexpr double toneCapacitor = 2.2e-7;
inline constexpr double levelPotentiometer = 100000.0;
inline constexpr double levelUpperSeries = 1.0;
inline constexpr double levelLowerSeries = 6800.0;

/** The four parameters: name and default, by index (range 0 to 1). */
struct ParameterRow
{
    const char* name;
    float defaultValue;
};

inline constexpr ParameterRow parameters[4] = {
    {"Status", 1.0f}, {"Overdrive", 0.0f}, {"Tone", 0.5f}, {"Balance", 0.5f}};

} // namespace MaxonApexData

} // namespace Pyravin
