#pragma once

#include "devices/pentodes/PentodeGridCurrentModel.h"
#include "devices/pentodes/PentodePlateCurrentModel.h"
#include "devices/pentodes/PentodeScreenCurrentModel.h"

namespace Pyravin
{

/** The three current models of one pentode with its plate resistance and capacitances; owns nothing. */
struct PentodeModel
{
    PentodeGridCurrentModel* gridModel;
    PentodeScreenCurrentModel* screenModel;
    PentodePlateCurrentModel* plateModel;
    double plateResistance;         // rp (ohm)
    double gridCathodeCapacitance;  // F
    double gridPlateCapacitance;    // F
    double plateCathodeCapacitance; // F, carried with the valve data
};

/** The two valves of a push-pull pair. */
struct PentodeDualModel
{
    PentodeModel* push;
    PentodeModel* pull;
};

/** Rows of the valve table; rows 2 to 6 carry no names. */
struct PentodeType
{
    enum Value : int
    {
        EL34 = 0,
        SixL6GC = 1
    };

    static constexpr int numTypes = 7;
};

} // namespace Pyravin
