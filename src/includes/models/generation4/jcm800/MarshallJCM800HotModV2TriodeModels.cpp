#include "models/generation4/jcm800/MarshallJCM800HotModV2TriodeModels.h"

namespace Pyravin::MarshallJCM800HotModV2TriodeModels
{

namespace
{
const PyravinTriodePlateCurrentModelV2Parameters quadPyravinModels[4] = {
    plateCurrentParameters, plateCurrentParameters, plateCurrentParameters, plateCurrentParameters};
const QuadraticToLinearTriodeGridCurrentModelParameters quadQuadraticToLinearModels[4] = {
    gridCurrentParameters, gridCurrentParameters, gridCurrentParameters, gridCurrentParameters};
} // namespace

// Defined in this order in one unit, so each object is built after those it reads.
const VectorizedPyravinTriodePlateCurrentModelV2<double, SSE2>
    quadVectorizedPyravinTriodePlateCurrentModel(quadPyravinModels);
const VectorizedQuadraticToLinearTriodeGridCurrentModel<double, SSE2>
    quadVectorizedQuadraticToLinearTriodeGridCurrentModel(quadQuadraticToLinearModels);

const VectorizedTriodeModel<double, SSE2> vectorizedTriodeModelDualLeadA = {
    &quadVectorizedQuadraticToLinearTriodeGridCurrentModel,
    &quadVectorizedPyravinTriodePlateCurrentModel,
    {triodeComponents, triodeComponents, triodeComponents, triodeComponents}};
const VectorizedTriodeModel<double, SSE2> vectorizedTriodeModelDualLeadB = {
    &quadVectorizedQuadraticToLinearTriodeGridCurrentModel,
    &quadVectorizedPyravinTriodePlateCurrentModel,
    {triodeComponents, triodeComponents, triodeComponents, triodeComponents}};

} // namespace Pyravin::MarshallJCM800HotModV2TriodeModels
