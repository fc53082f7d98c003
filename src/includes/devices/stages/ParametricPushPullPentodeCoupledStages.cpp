/*
 * Keeps one slot per valve type and sends each block through the slot of the chosen type. A slot
 * that was not built stays null, so each access tests for it first. Rate changes and resets reach
 * every built pair, not just the chosen one. Curves loaded after construction need
 * refreshIdleState before processing, so that the pair starts from its proper idle drive.
 */
#include "devices/stages/ParametricPushPullPentodeCoupledStages.h"

#include <cmath>

namespace Pyravin
{

/** The valves of one type with their models, the pair record and the coupled stages. */
struct ParametricPushPullPentodeCoupledStages::TypeSlot
{
    TypeSlot(PentodeType::Value type, const PushPullPentodeCoupledStagesComponents& components,
             double sampleRate, bool computeCurves)
        : push(type, PentodeValve::Side::push),
          pull(type, PentodeValve::Side::pull), dualModel{&push.getModel(), &pull.getModel()},
          stages(dualModel, components, sampleRate, computeCurves)
    {
    }

    // The order of these members matters: dualModel holds pointers to the valves' models and
    // stages is built on dualModel, so the valves must be constructed first and destroyed last.
    PentodeValve push;
    PentodeValve pull;
    PentodeDualModel dualModel;
    PushPullPentodeCoupledStages stages;
};

ParametricPushPullPentodeCoupledStages::ParametricPushPullPentodeCoupledStages(
    const PushPullPentodeCoupledStagesComponents& components, PentodeType::Value type, double bias,
    double imbalance, double sampleRate, bool computeCurves, bool singleType)
    : sampleRate(sampleRate), bias(bias), imbalance(imbalance), type(type)
{
    // With singleType only the slot at index type is filled; the others remain null.
    for (int t = 0; t < PentodeType::numTypes; ++t)
        if (!singleType || t == type)
            slots[t] = std::make_unique<TypeSlot>(static_cast<PentodeType::Value>(t), components, sampleRate,
                                                  computeCurves);
    refreshIdleState();
}

// Defined here because destroying the slots needs the complete TypeSlot.
ParametricPushPullPentodeCoupledStages::~ParametricPushPullPentodeCoupledStages() = default;

PushPullPentodeCoupledStages*
ParametricPushPullPentodeCoupledStages::getPushPullPentodeCoupledStages(int t) noexcept
{
    // The range test comes first, so slots is never indexed outside its bounds.
    if (t < 0 || t >= PentodeType::numTypes || !slots[t])
        return nullptr;
    return &slots[t]->stages;
}

void ParametricPushPullPentodeCoupledStages::refreshIdleState() noexcept
{
    for (int t = 0; t < PentodeType::numTypes; ++t)
        if (slots[t] && slots[t]->stages.hasCurves())
        {
            // Push and pull idle at the same drive. With a bias of -40 V, type 2 has an offset of
            // -12 and idles at -52 V.
            const double idleDrive = bias + typeBiasOffset[t];
            slots[t]->stages.setIdleState(idleDrive, idleDrive);
        }
}

void ParametricPushPullPentodeCoupledStages::setSampleRate(double rate) noexcept
{
    sampleRate = rate;
    for (auto& slot : slots)
        if (slot)
            slot->stages.setSampleRate(rate);
}

void ParametricPushPullPentodeCoupledStages::resetMemory() noexcept
{
    for (auto& slot : slots)
        if (slot)
            slot->stages.resetMemory();
}

PushPullPentodeCoupledStages* ParametricPushPullPentodeCoupledStages::getActiveStages() noexcept
{
    TypeSlot* slot = slots[type].get();
    // Both valves need a plate-voltage curve. The test runs at every process call, so newly loaded
    // curves are picked up at the next block.
    if (slot == nullptr || slot->stages.getPushStage().getPlateVoltageCurve() == nullptr ||
        slot->stages.getPullStage().getPlateVoltageCurve() == nullptr)
        return nullptr;
    return &slot->stages;
}

void ParametricPushPullPentodeCoupledStages::process(const double* input, double* output, int count,
                                                     double driveGain) noexcept
{
    if (count <= 0)
        return;
    PushPullPentodeCoupledStages* stages = getActiveStages();
    if (stages == nullptr)
    {
        // Zeros are written out so that the buffer does not keep old samples, or the input itself
        // when working in place.
        for (int n = 0; n < count; ++n)
            output[n] = 0.0;
        return;
    }

    // The input is passed on unscaled; the pair receives idle drive, imbalance and gain
    // separately.
    stages->process(input, output, count, getIdleDrive(), imbalance, driveGain);
}

} // namespace Pyravin
