#pragma once

#include "devices/pentodes/PentodeModel.h"
#include "devices/stages/PentodeStageComponents.h"
#include "devices/stages/PentodeStageCurveTables.h"

namespace Pyravin
{

/**
    An output pentode with its supply, grid, screen, plate-load and cathode resistors,
    solved for operating points rather than run per sample. Newton's method on the
    Kirchhoff current equations of the grid, cathode, screen and plate nodes, with the
    4x4 Jacobian eliminated in closed form; the large-signal form adds the AC loads of
    the plate and the cathode against their static voltages. At construction the
    static point (drive -45 V) and the cutoff points are solved.
*/
class BasePentodeStage
{
    static constexpr int maxNewtonUpdates = 100;
    static constexpr double tolerance = 1e-6;    // V, on every step component
    static constexpr double staticDrive = -45.0; // V
    static constexpr double cutoffDrive = -999999999.0;

public:
    BasePentodeStage(PentodeModel& model, PentodeStageComponents components, double sampleRate) noexcept;
    virtual ~BasePentodeStage() = default;

    BasePentodeStage(const BasePentodeStage&) = delete;
    BasePentodeStage& operator=(const BasePentodeStage&) = delete;

    virtual void setSampleRate(double sampleRate) noexcept;
    virtual void resetMemory() noexcept { onMemoryReset(); }
    virtual double getOutputImpedance() const noexcept { return outputImpedance; }
    virtual double getInputCapacitance() const noexcept { return inputCapacitance; }
    virtual void onMemoryReset() noexcept {}

    /**
        Static solve at drive x, starting from the status's voltages. A solve that
        turns non-finite leaves the status at its start voltages, so an operating point
        never jumps to NaN.
    */
    void polarizeDC(double x, PentodeStageStatus& status) const noexcept;

    /** Large-signal solve at drive x around the static point; same start and fallback. */
    void polarizeAC(double x, PentodeStageStatus& status) const noexcept;

    /**
        Finds the drive range of the transfer curves: from the static point, solves the
        large-signal circuit in steps of 0.1 V down and then up until the output stops
        changing (or turns NaN), and returns the whole volts inside the two ends. Leaves
        the solutions at the ends in the sweep statuses.
    */
    void findSweepRange(bool outputAtCathode, double& low, double& high) noexcept;

    /**
        Samples the transfer curves from low to high in steps of step (x by repeated
        addition), each large-signal solve starting from the previous solution and the
        first from the low sweep status.
    */
    PentodeStageCurveTables sweepCurveTables(double low, double high, double step,
                                             bool outputAtCathode) const;

    const PentodeStageStatus& getStaticStatus() const noexcept { return staticStatus; }
    const PentodeStageStatus& getStaticCutoffStatus() const noexcept { return staticCutoffStatus; }
    const PentodeStageStatus& getDynamicCutoffStatus() const noexcept { return dynamicCutoffStatus; }
    const PentodeStageComponents& getComponents() const noexcept { return components; }
    const PentodeModel& getModel() const noexcept { return model; }
    double getGain() const noexcept { return gain; }
    double getSampleRate() const noexcept { return sampleRate; }

protected:
    template <bool LargeSignal>
    void solve(double x, PentodeStageStatus& status) const noexcept;

    double sampleRate = 0.0;
    double samplePeriod = 0.0;

    PentodeStageComponents components;
    double gridConductance, screenConductance, plateConductance, cathodeConductance;
    double acPlateConductance, acCathodeConductance;

    double inputCapacitance = 0.0;
    double inverseInputCapacitance = 0.0;
    double gain = 0.0;
    double outputImpedance = 0.0;

    PentodeModel& model;

    PentodeStageStatus staticStatus;
    PentodeStageStatus staticCutoffStatus;
    PentodeStageStatus dynamicCutoffStatus;
    PentodeStageStatus sweepLowStatus;
    PentodeStageStatus sweepHighStatus;
};

} // namespace Pyravin
