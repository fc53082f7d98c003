/*
 * Builds the shared antiparallel diode model once, from the clipping pair's constants.
 */
#include "models/maxonapex/MaxonApexDiodeModels.h"

#include "models/maxonapex/MaxonApexData.h"

namespace Pyravin::MaxonApexDiodeModels
{

ShockleyAntiparallelDiodesCurrentModel shockleyModel(MaxonApexData::clippingDiodes);

} // namespace Pyravin::MaxonApexDiodeModels
