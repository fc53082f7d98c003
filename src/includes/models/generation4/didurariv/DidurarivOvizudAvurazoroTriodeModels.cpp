/*
 * Builds the shared device models during static initialisation: a diode pair, a scalar triode pair
 * and two four-lane triode pairs. Each pair joins a grid law and a plate law that are built before
 * it, and the four-lane laws take one parameter set per lane. Static objects in other translation
 * units have no guaranteed order relative to these, so their constructors must not read them.
 */
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTriodeModels.h"

namespace Pyravin::DidurarivOvizudAvurazoroTSDiodeModels
{
ShockleyAntiparallelDiodesCurrentModel shockleyModel(diodeParameters);
} // namespace Pyravin::DidurarivOvizudAvurazoroTSDiodeModels

namespace Pyravin::DidurarivOvizudAvurazoroTriodeModels
{

namespace
{
// One entry per lane; a changed entry alters that lane in both lead pairs, since they share the
// law built from this array.
const PyravinTriodePlateCurrentModelV2Parameters quadPyravinModels[4] = {
    leadPlateParameters, leadPlateParameters, leadPlateParameters, leadPlateParameters};
const QuadraticToLinearTriodeGridCurrentModelParameters quadQuadraticToLinearModels[4] = {
    gridParameters, gridParameters, gridParameters, gridParameters};
} // namespace

// Defined in this order in one unit, so each object is built after those it reads.
const PyravinTriodePlateCurrentModel pyravinTriodePlateCurrentModel(hdPlateParameters);
// The same grid parameters fill the four lanes below, so changing them affects the scalar and the
// lead pairs alike.
const QuadraticToLinearTriodeGridCurrentModel quadraticToLinearTriodeGridCurrentModel(gridParameters);
const CompositeTriodeModel hdModel = {quadraticToLinearTriodeGridCurrentModel, pyravinTriodePlateCurrentModel,
                                      triodeComponents};

const VectorizedPyravinTriodePlateCurrentModelV2<double, InstructionSet::SSE2Pair>
    quadVectorizedPyravinTriodePlateCurrentModel(quadPyravinModels);
const VectorizedQuadraticToLinearTriodeGridCurrentModel<double, InstructionSet::SSE2Pair>
    quadVectorizedQuadraticToLinearTriodeGridCurrentModel(quadQuadraticToLinearModels);

// Stores the addresses of the two laws, which therefore have to outlive it.
const VectorizedTriodeModel<double, InstructionSet::SSE2Pair> vectorizedTriodeModelDualLeadA = {
    &quadVectorizedQuadraticToLinearTriodeGridCurrentModel,
    &quadVectorizedPyravinTriodePlateCurrentModel,
    {triodeComponents, triodeComponents, triodeComponents, triodeComponents}};
const VectorizedTriodeModel<double, InstructionSet::SSE2Pair> vectorizedTriodeModelDualLeadB = {
    &quadVectorizedQuadraticToLinearTriodeGridCurrentModel,
    &quadVectorizedPyravinTriodePlateCurrentModel,
    {triodeComponents, triodeComponents, triodeComponents, triodeComponents}};

} // namespace Pyravin::DidurarivOvizudAvurazoroTriodeModels
