#pragma once

namespace Pyravin
{

/** Circuit values of one output-valve stage (V, ohm, F). */
struct PentodeStageComponents
{
    double plateSupply;       // feeds the plate load
    double screenSupply;      // feeds the screen resistor
    double gridResistor;      // between the drive voltage and the grid
    double screenResistor;    // between the screen supply and the screen
    double plateLoad;         // between the plate supply and the plate
    double cathodeResistor;   // cathode to ground
    double acPlateLoad;       // large-signal solve: plate to a source at the static plate voltage
    double acCathodeLoad;     // large-signal solve: cathode to a source at the static cathode voltage
    double millerCapacitance; // added to the grid-plate capacitance in the input capacitance
    double spare1 = 0.0;      // carried, not used
    double spare2 = 0.0;      // carried, not used
};

/** Drive and node voltages of a stage's operating point, with its currents. */
struct PentodeStageStatus
{
    double input;
    double gridVoltage;
    double cathodeVoltage;
    double screenVoltage;
    double plateVoltage;
    double screenCurrent;
    double plateCurrent;
    double gridCurrent;
};

} // namespace Pyravin
