#pragma once

#include "devices/pentodes/PentodeModel.h"
#include "devices/stages/PentodeStageCurveTables.h"
#include "devices/stages/PushPullPentodeCoupledStagesComponents.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace Pyravin
{

/**
    Transfer-curve tables of output-valve stages, computed from the stage circuit by
    the large-signal sweep of BasePentodeStage: the drive range found from the static
    point, then one Newton solve per 0.1 V. Pure and deterministic (the same inputs
    give the same tables, bit for bit), so amplifier models can build their tables
    at first use or have tools/ write them out as data at build time.
*/
namespace PentodeCurveGenerator
{

struct PushPullTables
{
    PentodeStageCurveTables push;
    PentodeStageCurveTables pull;
    /** mathLibraryForm() of the processor that swept them. */
    std::string sweptWith;
};

/**
    The forms of the C library's exponential, logarithm, power and arctangent this processor runs: "avx2-fma"
    (AVX2 with fused multiply-add), "fma4" or "baseline", as the GNU C library picks them at run time. The
    sweep solves through these functions, and the forms round differently in the last bit (each within a
    unit in the last place), so tables swept with different forms may differ in their last bits.
*/
std::string mathLibraryForm();

/** Plate-voltage, screen-current and grid-current tables of one stage at 0.1 V spacing. */
PentodeStageCurveTables generate(PentodeModel& model, const PentodeStageComponents& components);

/** Tables of both valves of a push-pull pair of one valve type of the valve table. */
PushPullTables generatePushPull(PentodeType::Value type,
                                const PushPullPentodeCoupledStagesComponents& components);

/**
    How one curve is kept: its first points rows, and optionally rows it must pass through
    exactly (its ends, 0 V and the bias point), which correct the sweep's last-digit rounding.
*/
struct CurveCut
{
    int points = 0;
    bool anchored = false;
    double yAtFirst = 0.0;
    double yAtZero = 0.0;
    double yAtLast = 0.0;
    bool hasRowAtBias = false;
    double bias = 0.0;
    double yAtBias = 0.0;
};

/** Index of the row of an evenly spaced x whose value is nearest to value; -1 when x is empty. */
int nearestRow(const std::vector<double>& x, double value) noexcept;

/** Cuts a curve to cut.points rows and, when anchored, writes the anchor rows. */
void cutAndAnchor(std::vector<double>& x, std::vector<double>& y, const CurveCut& cut);

/**
    Writes the tables as a C++ header of constexpr arrays in namespace Pyravin::space:
    prefix_plate_voltage_push_x and _y, prefix_screen_current_push_x and _y,
    prefix_grid_current_push_x and _y, the same for pull, and a _count for each pair; then
    prefix_curves, the six as CompiledCurveTable in the order grid current, screen current, plate voltage,
    each push then pull; and prefix_swept_with, the tables' sweptWith.
    Values are written with 17 significant digits, so they read back exactly.
*/
void writeHeader(std::ostream& out, const PushPullTables& tables, const std::string& space,
                 const std::string& prefix, const std::string& comment);

} // namespace PentodeCurveGenerator

} // namespace Pyravin
