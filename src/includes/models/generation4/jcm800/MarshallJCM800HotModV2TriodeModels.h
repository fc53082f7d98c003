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
extern const VectorizedPyravinTriodePlateCurrentModelV2<double, InstructionSet::SSE2Pair>
    quadVectorizedPyravinTriodePlateCurrentModel;
extern const VectorizedQuadraticToLinearTriodeGridCurrentModel<double, InstructionSet::SSE2Pair>
    quadVectorizedQuadraticToLinearTriodeGridCurrentModel;
extern const VectorizedTriodeModel<double, InstructionSet::SSE2Pair> vectorizedTriodeModelDualLeadA;
extern const VectorizedTriodeModel<double, InstructionSet::SSE2Pair> vectorizedTriodeModelDualLeadB;

} // namespace Pyravin::MarshallJCM800HotModV2TriodeModels
