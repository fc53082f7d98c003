#include "devices/stages/PushPullPentodeCoupledStages.h"

namespace Pyravin
{

namespace
{
constexpr double outputCornerHz = 10.0;
}

PushPullPentodeCoupledStages::PushPullPentodeCoupledStages(PentodeDualModel& dualModel,
                                                           PushPullPentodeCoupledStagesComponents components,
                                                           double rate, bool computeCurves)
{
    BasePentodeCoupledStages::setSampleRate(rate);
    outputFilter.setFrequency(outputCornerHz);
    pushStage = std::make_unique<PushPullPentodeStage>(*dualModel.push, components.push, rate, computeCurves);
    pullStage = std::make_unique<PushPullPentodeStage>(*dualModel.pull, components.pull, rate, computeCurves);
}

PushPullPentodeCoupledStages::~PushPullPentodeCoupledStages() = default;

void PushPullPentodeCoupledStages::setSampleRate(double rate) noexcept
{
    BasePentodeCoupledStages::setSampleRate(rate);
    pushStage->setSampleRate(rate);
    pullStage->setSampleRate(rate);
}

void PushPullPentodeCoupledStages::onMemoryReset() noexcept
{
    pushStage->resetMemory();
    pullStage->resetMemory();
}

void PushPullPentodeCoupledStages::setIdleState(double pushDrive, double pullDrive) noexcept
{
    outputFilter.setMemory(plateVoltageDifference(pushDrive, pullDrive), 0.0, true);
}

bool PushPullPentodeCoupledStages::hasCurves() const noexcept
{
    return pushStage->getPlateVoltageCurve() != nullptr && pullStage->getPlateVoltageCurve() != nullptr &&
           pushStage->getScreenCurrentCurve() != nullptr && pullStage->getScreenCurrentCurve() != nullptr;
}

} // namespace Pyravin
