/*
 * Turns one row of nominal valve data into a set of plate, screen and grid current models. The
 * public constructor picks the row and the side's factor, scales every column and hands the result
 * to the private constructor, which builds the models and fills the record with their addresses
 * and the scaled resistance and capacitances. Whoever holds that record depends on the valve,
 * which must outlive it.
 */
#pragma once

#include "devices/pentodes/KorenPentodePlateCurrentModel.h"
#include "devices/pentodes/KorenPentodeScreenCurrentModel.h"
#include "devices/pentodes/PentodeModel.h"
#include "devices/pentodes/PentodeValveTableData.h"
#include "devices/pentodes/ZoelzerPentodeGridCurrentModel.h"

namespace Pyravin
{

/**
    One valve of the valve table with its three current models, owned, and the
    PentodeModel record that points to them. Built for the push (nominal x 1.025) or
    the pull (nominal x 0.975) side of a pair.
*/
class PentodeValve
{
public:
    enum class Side
    {
        push,
        pull
    };

    // The type indexes the table unchecked, so it must lie in 0 to 6. Exponents and capacitances
    // are scaled like the rest: the EL34 mu of 11.0 becomes 11.275 for push and 10.725 for pull.
    PentodeValve(PentodeType::Value type, Side side) noexcept
        : PentodeValve(PentodeValveTableData::scaled(PentodeValveTableData::nominalRows[type], scaleOf(side)),
                       PentodeValveTableData::scaled(PentodeValveTableData::nominalGrid, scaleOf(side)))
    {
    }

    // A copied record would still point to the models inside the source valve, so copying is ruled
    // out.
    PentodeValve(const PentodeValve&) = delete;
    PentodeValve& operator=(const PentodeValve&) = delete;

    PentodeModel& getModel() noexcept { return model; }
    const PentodeModel& getModel() const noexcept { return model; }
    const KorenPentodePlateCurrentModel& getPlateModel() const noexcept { return plate; }
    const KorenPentodeScreenCurrentModel& getScreenModel() const noexcept { return screen; }
    const ZoelzerPentodeGridCurrentModel& getGridModel() const noexcept { return grid; }

private:
    static constexpr double scaleOf(Side side) noexcept
    {
        return side == Side::push ? PentodeValveTableData::pushScale : PentodeValveTableData::pullScale;
    }

    // Takes rows that are already scaled. The screen model gets the same mu, ex and kg2 as the
    // plate model, so both describe one valve.
    PentodeValve(const PentodeValveTableData::Row& row,
                 const PentodeValveTableData::GridRow& gridRow) noexcept
        : plate(row.mu, row.ex, row.kg1, row.kg2, row.kp, row.kvb, row.gridOffset),
          screen(row.mu, row.ex, row.kg2),
          grid(gridRow.gg, gridRow.cg, gridRow.xi, gridRow.ig0), model{&grid,
                                                                       &screen,
                                                                       &plate,
                                                                       row.plateResistance,
                                                                       row.gridCathodeCapacitance,
                                                                       row.gridPlateCapacitance,
                                                                       row.plateCathodeCapacitance}
    {
    }

    KorenPentodePlateCurrentModel plate;
    KorenPentodeScreenCurrentModel screen;
    ZoelzerPentodeGridCurrentModel grid;
    PentodeModel model;
};

} // namespace Pyravin
