#pragma once

#include "devices/triodes/VectorizedPyravinTriodePlateCurrentModelV2.h"
#include "devices/triodes/VectorizedQuadraticToLinearTriodeGridCurrentModel.h"
#include "devices/triodes/VectorizedTriodeModel.h"
#include "models/generation4/jcm800/MarshallJCM800HotModV2Data.h"

namespace Pyravin::MarshallJCM800HotModV2TriodeModels
{

/**
    The preamp's triode models, built once by static initialisation and shared read-only
    by every JCM800 instance: one grid-current and one plate-current model, the same curve
    in all four lanes, paired for the first (A) and the second (B) triode of every stage.
*/
extern const VectorizedPyravinTriodePlateCurrentModelV2<double, SSE2>
    quadVectorizedPyravinTriodePlateCurrentModel;
extern const VectorizedQuadraticToLinearTriodeGridCurrentModel<double, SSE2>
    quadVectorizedQuadraticToLinearTriodeGridCurrentModel;
extern const VectorizedTriodeModel<double, SSE2> vectorizedTriodeModelDualLeadA;
extern const VectorizedTriodeModel<double, SSE2> vectorizedTriodeModelDualLeadB;

} // namespace Pyravin::MarshallJCM800HotModV2TriodeModels
