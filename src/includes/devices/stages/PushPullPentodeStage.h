#pragma once

#include "devices/stages/BaseUnbypassedCathodePentodeStage.h"

namespace Pyravin
{

/** One valve of a push-pull output pair: an unbypassed-cathode stage whose output is its plate. */
class PushPullPentodeStage : public BaseUnbypassedCathodePentodeStage
{
public:
    /** Solves the stage, then its small-signal figures and, with computeCurves, its curves. */
    PushPullPentodeStage(PentodeModel& model, PentodeStageComponents components, double sampleRate,
                         bool computeCurves)
        : BaseUnbypassedCathodePentodeStage(model, components, sampleRate)
    {
        initialize(computeCurves);
    }

    ~PushPullPentodeStage() override = default;
};

} // namespace Pyravin
