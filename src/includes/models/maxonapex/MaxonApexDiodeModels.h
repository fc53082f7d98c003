#pragma once

#include "devices/diodes/ShockleyAntiparallelDiodesCurrentModel.h"

namespace Pyravin::MaxonApexDiodeModels
{

/** The Dado's clipping diode pair, shared read-only by every instance. */
extern ShockleyAntiparallelDiodesCurrentModel shockleyModel;

} // namespace Pyravin::MaxonApexDiodeModels
