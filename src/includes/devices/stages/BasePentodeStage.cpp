/*
 * Solves the node voltages of a pentode stage and samples its transfer curves from them. The
 * constructor finds the static point first, because each large-signal solve measures its AC load
 * currents from that point's cathode and plate voltages. The range search then walks the drive
 * outward from the static point in both directions, and the table sweep starts from the low end it
 * leaves behind, so the search belongs before the sweep. Solutions are carried from step to step
 * as starting guesses.
 */
#include "devices/stages/BasePentodeStage.h"

#include <cmath>

namespace Pyravin
{

namespace
{
/** Solves J d = f in place by Gaussian elimination in the node order (grid, cathode, screen, plate). */
inline void eliminate(double (&j)[4][4], double (&f)[4]) noexcept
{
    // Rows are never swapped, so each pivot must be nonzero when reached. Entries below the
    // diagonal keep old values, which the back substitution does not read.
    for (int pivot = 0; pivot < 4; ++pivot)
    {
        for (int row = pivot + 1; row < 4; ++row)
        {
            const double factor = j[row][pivot] / j[pivot][pivot];
            for (int column = pivot + 1; column < 4; ++column)
                j[row][column] -= factor * j[pivot][column];
            f[row] -= factor * f[pivot];
        }
    }
    // Runs from plate to grid, so every f[column] read here already holds a finished unknown.
    for (int row = 3; row >= 0; --row)
    {
        double sum = f[row];
        for (int column = row + 1; column < 4; ++column)
            sum -= j[row][column] * f[column];
        f[row] = sum / j[row][row];
    }
}
} // namespace

BasePentodeStage::BasePentodeStage(PentodeModel& model, PentodeStageComponents c, double rate) noexcept
    : components(c), gridConductance(1.0 / c.gridResistor), screenConductance(1.0 / c.screenResistor),
      plateConductance(1.0 / c.plateLoad), cathodeConductance(1.0 / c.cathodeResistor),
      acPlateConductance(1.0 / c.acPlateLoad), acCathodeConductance(1.0 / c.acCathodeLoad), model(model)
{
    PentodeStageStatus* statuses[] = {&staticStatus, &staticCutoffStatus, &dynamicCutoffStatus,
                                      &sweepLowStatus, &sweepHighStatus};
    for (PentodeStageStatus* status : statuses)
        *status = {staticDrive, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};

    // A virtual call in a constructor reaches this class's version, not an override in a derived
    // class.
    setSampleRate(rate);

    // The guess puts screen and plate at their supplies, as if no current flowed. This solve must
    // precede the large-signal cutoff solve below, which reads its result.
    staticStatus.gridVoltage = staticDrive;
    staticStatus.screenVoltage = c.screenSupply;
    staticStatus.plateVoltage = c.plateSupply;
    polarizeDC(staticDrive, staticStatus);

    for (PentodeStageStatus* cutoff : {&staticCutoffStatus, &dynamicCutoffStatus})
    {
        cutoff->screenVoltage = c.screenSupply;
        cutoff->plateVoltage = c.plateSupply;
    }
    polarizeDC(cutoffDrive, staticCutoffStatus);
    polarizeAC(cutoffDrive, dynamicCutoffStatus);
    // The solved currents come from small voltage differences and can keep a remainder, so cutoff
    // is set to exactly zero.
    for (PentodeStageStatus* cutoff : {&staticCutoffStatus, &dynamicCutoffStatus})
        cutoff->screenCurrent = cutoff->plateCurrent = cutoff->gridCurrent = 0.0;
}

void BasePentodeStage::setSampleRate(double rate) noexcept
{
    sampleRate = rate;
    samplePeriod = 1.0 / rate;
}

void BasePentodeStage::polarizeDC(double x, PentodeStageStatus& status) const noexcept
{
    solve<false>(x, status);
}

void BasePentodeStage::polarizeAC(double x, PentodeStageStatus& status) const noexcept
{
    solve<true>(x, status);
}

template <bool LargeSignal>
void BasePentodeStage::solve(double x, PentodeStageStatus& status) const noexcept
{
    const PentodeStageComponents& c = components;
    const double startVoltages[4] = {status.gridVoltage, status.cathodeVoltage, status.screenVoltage,
                                     status.plateVoltage};
    double vg = startVoltages[0], vk = startVoltages[1], vs = startVoltages[2], vp = startVoltages[3];

    // The static form multiplies the terms using these by zero, so it can run while the static
    // point itself is still being found.
    const double vk0 = staticStatus.cathodeVoltage;
    const double vp0 = staticStatus.plateVoltage;
    const double cathodeLoadConductance = LargeSignal ? acCathodeConductance : 0.0;
    const double plateLoadConductance = LargeSignal ? acPlateConductance : 0.0;

    // Takes full Newton steps. If the limit is reached without convergence, the last voltages are
    // kept as long as they are finite.
    for (int update = 0; update < maxNewtonUpdates; ++update)
    {
        double is, isVg, isVk, isVs, isVp;
        double ip, ipVg, ipVk, ipVs, ipVp;
        double ig, igVg, igVk, igVs, igVp;
        model.screenModel->calculateScreenCurrentAndDerivatives(vg, vk, vs, vp, is, isVg, isVk, isVs, isVp);
        // The plate model takes vp before vs and returns its derivatives in that order too, unlike
        // the other two models.
        model.plateModel->calculatePlateCurrentAndDerivatives(vg, vk, vp, vs, ip, ipVg, ipVk, ipVp, ipVs);
        model.gridModel->calculateGridCurrentAndDerivatives(vg, vk, vs, vp, ig, igVg, igVk, igVs, igVp);

        // Node equations (currents leaving through the resistors minus valve currents) and their Jacobian.
        double f[4] = {
            (x - vg) * gridConductance - ig,
            (vk - vk0) * cathodeLoadConductance + vk * cathodeConductance - (ip + is + ig),
            (c.screenSupply - vs) * screenConductance - is,
            (c.plateSupply - vp) * plateConductance - (vp - vp0) * plateLoadConductance - ip,
        };
        // Rows and columns both run grid, cathode, screen, plate. Conductances count positive in
        // the cathode row and negative in the others, matching the signs in f; a sign changed in
        // one must change in the other.
        double j[4][4] = {
            {-gridConductance - igVg, -igVk, -igVs, -igVp},
            {-(ipVg + isVg + igVg), cathodeLoadConductance + cathodeConductance - (ipVk + isVk + igVk),
             -(ipVs + isVs + igVs), -(ipVp + isVp + igVp)},
            {-isVg, -isVk, -screenConductance - isVs, -isVp},
            {-ipVg, -ipVk, -ipVs, -plateConductance - plateLoadConductance - ipVp},
        };
        eliminate(j, f);

        vg -= f[0];
        vk -= f[1];
        vs -= f[2];
        vp -= f[3];

        // A NaN step fails this comparison, so it cannot pass as converged and ends in the
        // fallback below.
        bool converged = true;
        for (const double step : f)
            converged = converged && std::abs(step) <= tolerance;
        if (converged)
            break;
    }

    if (!(std::isfinite(vg) && std::isfinite(vk) && std::isfinite(vs) && std::isfinite(vp)))
    {
        vg = startVoltages[0];
        vk = startVoltages[1];
        vs = startVoltages[2];
        vp = startVoltages[3];
    }

    status.gridVoltage = vg;
    status.cathodeVoltage = vk;
    status.screenVoltage = vs;
    status.plateVoltage = vp;
    // Currents are taken from the resistors, so they agree with the stored voltages even after a
    // fallback. With a 400 V supply, plate at 300 V, static plate at 350 V, 1000 ohm load and 500
    // ohm AC load, the plate current is 0.1 + 0.1 = 0.2 A.
    status.screenCurrent = (c.screenSupply - vs) * screenConductance;
    status.plateCurrent = (c.plateSupply - vp) * plateConductance - (vp - vp0) * plateLoadConductance;
    status.gridCurrent = (x - vg) * gridConductance;
}

} // namespace Pyravin

namespace Pyravin
{

namespace
{
constexpr double sweepStep = 0.1;
// Bounds the downward walk, which the supply test cannot stop, to about 100000 V.
constexpr int maxSweepSteps = 1000000;

inline double outputOf(const PentodeStageStatus& status, bool outputAtCathode) noexcept
{
    return outputAtCathode ? status.cathodeVoltage : status.plateVoltage;
}

/** Steps the input from x until the output stops moving, turns NaN or the input passes the plate
    supply, solving each step from the last; returns the input where the walk stopped. */
double walkUntilSettled(const BasePentodeStage& stage, double x, double step, double plateSupply,
                        PentodeStageStatus& status, bool outputAtCathode) noexcept
{
    // Written as a negation so that a NaN input returns at once too.
    if (!(x <= plateSupply))
        return x;
    double previous = 0.0;
    for (int steps = 0; steps < maxSweepSteps; ++steps)
    {
        stage.polarizeAC(x, status);
        const double y = outputOf(status, outputAtCathode);
        // Exact equality is meant. After the first step, a solve that falls back to its start
        // voltages repeats the previous output and so ends the walk here as well. x is then the
        // input just solved; the other exits leave it one step further.
        if (y == previous)
            break;
        previous = y;
        x += step;
        if (std::isnan(y) || x > plateSupply)
            break;
    }
    return x;
}
} // namespace

void BasePentodeStage::findSweepRange(bool outputAtCathode, double& low, double& high) noexcept
{
    const double plateSupply = components.plateSupply;
    sweepLowStatus = staticStatus;
    sweepHighStatus = staticStatus;

    double x =
        walkUntilSettled(*this, staticStatus.input, -sweepStep, plateSupply, sweepLowStatus, outputAtCathode);
    // Truncation goes toward zero, which is inward for a negative low end and a positive high end:
    // stops at -60.3 and 35.4 give -60 and 35.
    low = std::trunc(x + sweepStep);
    // Solves again at the stopping input, since the walk may have moved x past its last solve.
    polarizeAC(x, sweepLowStatus);

    x = walkUntilSettled(*this, staticStatus.input, sweepStep, plateSupply, sweepHighStatus, outputAtCathode);
    high = std::trunc(x - sweepStep);
    polarizeAC(x, sweepHighStatus);
}

PentodeStageCurveTables BasePentodeStage::sweepCurveTables(double low, double high, double step,
                                                           bool outputAtCathode) const
{
    PentodeStageCurveTables tables;
    tables.low = low;
    tables.high = high;
    tables.step = step;

    // Rounding absorbs the error of the division, and the extra one includes both ends: -60 to 35
    // in steps of 0.1 gives 951 points. The step must be positive and low must not exceed high.
    const auto count = static_cast<std::size_t>(std::nearbyint(std::abs(high - low) / step)) + 1;
    tables.x.reserve(count);
    tables.outputVoltage.reserve(count);
    tables.screenCurrent.reserve(count);

    // Works on a copy, so repeated sweeps start from the same solution.
    PentodeStageStatus working = sweepLowStatus;
    double x = low;
    for (std::size_t k = 0; k < count; ++k, x += step)
    {
        polarizeAC(x, working);
        tables.x.push_back(x);
        tables.outputVoltage.push_back(outputOf(working, outputAtCathode));
        tables.screenCurrent.push_back(working.screenCurrent);

        const double gridCurrent = (x - working.gridVoltage) * gridConductance;
        if (tables.gridCurrentX.empty() && gridCurrent > 1e-18)
        {
            // The grid table opens with a zero one step before the first current above the
            // threshold, hence the extra slot. Later points are all kept; without grid current the
            // table stays empty.
            tables.gridCurrentX.reserve(count - k + 1);
            tables.gridCurrent.reserve(count - k + 1);
            tables.gridCurrentX.push_back(x - step);
            tables.gridCurrent.push_back(0.0);
        }
        if (!tables.gridCurrentX.empty())
        {
            tables.gridCurrentX.push_back(x);
            tables.gridCurrent.push_back(gridCurrent);
        }
    }
    return tables;
}

} // namespace Pyravin
