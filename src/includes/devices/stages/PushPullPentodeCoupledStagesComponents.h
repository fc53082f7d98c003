#pragma once

#include "devices/stages/PentodeStageComponents.h"

namespace Pyravin
{

/** Circuit values of the push valve's stage followed by those of the pull valve's. */
struct PushPullPentodeCoupledStagesComponents
{
    PentodeStageComponents push;
    PentodeStageComponents pull;
};

} // namespace Pyravin
