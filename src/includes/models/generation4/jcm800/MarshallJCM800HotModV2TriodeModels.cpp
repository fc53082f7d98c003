/*
 * Builds one four-lane grid-current model and one four-lane plate-current model, each from a
 * single parameter set, then ties both by address, together with the triode component values, into
 * the two dual-triode models A and B.
 */
#include "models/generation4/jcm800/MarshallJCM800HotModV2TriodeModels.h"

namespace Pyravin::MarshallJCM800HotModV2TriodeModels
{

namespace
{
// Each lane has its own entry, so lanes could carry different curves; here all four are equal.
const PyravinTriodePlateCurrentModelV2Parameters quadPyravinModels[4] = {
    plateCurrentParameters, plateCurrentParameters, plateCurrentParameters, plateCurrentParameters};
const QuadraticToLinearTriodeGridCurrentModelParameters quadQuadraticToLinearModels[4] = {
    gridCurrentParameters, gridCurrentParameters, gridCurrentParameters, gridCurrentParameters};
} // namespace

// Defined in this order in one unit, so each object is built after those it reads.
const VectorizedPyravinTriodePlateCurrentModelV2<double, InstructionSet::SSE2Pair>
    quadVectorizedPyravinTriodePlateCurrentModel(quadPyravinModels);
const VectorizedQuadraticToLinearTriodeGridCurrentModel<double, InstructionSet::SSE2Pair>
    quadVectorizedQuadraticToLinearTriodeGridCurrentModel(quadQuadraticToLinearModels);

// Holds pointers, not copies, so the two curve models must outlive it; their static lifetime
// ensures that.
const VectorizedTriodeModel<double, InstructionSet::SSE2Pair> vectorizedTriodeModelDualLeadA = {
    &quadVectorizedQuadraticToLinearTriodeGridCurrentModel,
    &quadVectorizedPyravinTriodePlateCurrentModel,
    {triodeComponents, triodeComponents, triodeComponents, triodeComponents}};
const VectorizedTriodeModel<double, InstructionSet::SSE2Pair> vectorizedTriodeModelDualLeadB = {
    &quadVectorizedQuadraticToLinearTriodeGridCurrentModel,
    &quadVectorizedPyravinTriodePlateCurrentModel,
    {triodeComponents, triodeComponents, triodeComponents, triodeComponents}};

} // namespace Pyravin::MarshallJCM800HotModV2TriodeModels
