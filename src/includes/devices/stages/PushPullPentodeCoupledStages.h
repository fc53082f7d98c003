#pragma once

#include "devices/pentodes/PentodeModel.h"
#include "devices/stages/BasePentodeCoupledStages.h"
#include "devices/stages/PushPullPentodeCoupledStagesComponents.h"
#include "devices/stages/PushPullPentodeStage.h"

#include <cmath>
#include <memory>

namespace Pyravin
{

/**
    A push-pull pair of output pentodes into an ideal output transformer: each valve's
    plate voltage follows its transfer curve of the drive, the output is the difference
    of the two plate voltages, DC-blocked at 10 Hz. Per sample: two spline evaluations
    and one filter step.
*/
class PushPullPentodeCoupledStages : public BasePentodeCoupledStages
{
public:
    PushPullPentodeCoupledStages(PentodeDualModel& dualModel,
                                 PushPullPentodeCoupledStagesComponents components, double sampleRate,
                                 bool computeCurves);
    ~PushPullPentodeCoupledStages() override;

    void setSampleRate(double rate) noexcept override;
    void onMemoryReset() noexcept override;

    /** One sample from the drives of the push and the pull grid. Needs both plate-voltage curves. */
    double process(double pushDrive, double pullDrive) noexcept
    {
        return outputFilter.process(plateVoltageDifference(pushDrive, pullDrive));
    }

    /** A block of samples: output[i] = process(idleDrive + x, idleDrive + x * pullGain), x being
        input[i] * driveGain, or 0 where that is not finite. Input and output may be the same buffer.
        Needs both plate-voltage curves. With AVX2 the curves are read four samples at a time, with the
        same arithmetic as one at a time. */
    void process(const double* input, double* output, int count, double idleDrive, double pullGain,
                 double driveGain = 1.0) noexcept;

    /** The plate-voltage differences process filters, without the output filter (the same values it
        filters): for a caller that runs the output filter in a loop of its own (getOutputFilter). */
    void processUnfiltered(const double* input, double* output, int count, double idleDrive, double pullGain,
                           double driveGain = 1.0) const noexcept;

    /** The output transformer's DC blocker that process runs the differences through. */
    DCFilter& getOutputFilter() noexcept { return outputFilter; }

    /** Presets the output filter so that these drives give 0, also as its reset state. */
    void setIdleState(double pushDrive, double pullDrive) noexcept;

    /** True when both valves have the curves processing needs. */
    bool hasCurves() const noexcept;

    PushPullPentodeStage& getPushStage() noexcept { return *pushStage; }
    PushPullPentodeStage& getPullStage() noexcept { return *pullStage; }

private:
    double plateVoltageDifference(double pushDrive, double pullDrive) const noexcept
    {
        return pushStage->getPlateVoltageCurve()->evaluate(pushDrive) -
               pullStage->getPlateVoltageCurve()->evaluate(pullDrive);
    }

    /** The plate-voltage difference of one input sample of the block forms: the drives idleDrive + x and
        idleDrive + x * pullGain, x being input * driveGain, or 0 where that is not finite. */
    double plateVoltageDifferenceOf(double input, double idleDrive, double pullGain,
                                    double driveGain) const noexcept
    {
        const double drive = input * driveGain;
        const double x = std::isfinite(drive) ? drive : 0.0;
        return plateVoltageDifference(idleDrive + x, idleDrive + x * pullGain);
    }

    std::unique_ptr<PushPullPentodeStage> pushStage;
    std::unique_ptr<PushPullPentodeStage> pullStage;
};

} // namespace Pyravin
