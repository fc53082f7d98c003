/*
 * Builds the valve objects the preamp solvers share from the header's constexpr parameter sets.
 * Construction runs from laws to pairs: a scalar grid law and a scalar plate law feed the channel
 * 1 pair, while four-entry parameter arrays feed one four-lane grid law and one four-lane plate
 * law. The four vectorised pairs then point at those same two objects, so channels 2 and 3 differ
 * in their component tables and not in their valves.
 */
#include "models/generation4/vudave/VudaveDuzederTriodeModels.h"

namespace Pyravin::VudaveDuzederTriodeModels
{

// Defined in this order in one unit, so each object is built after those it reads.
const PyravinTriodePlateCurrentModel pyravinTriodePlateCurrentModel(hdPlateParameters);
const QuadraticToLinearTriodeGridCurrentModel quadraticToLinearTriodeGridCurrentModel(gridParameters);
const CompositeTriodeModel hdModel = {quadraticToLinearTriodeGridCurrentModel, pyravinTriodePlateCurrentModel,
                                      components};

const PyravinTriodePlateCurrentModelV2Parameters quadPyravinModels[4] = {
    dualPlateParameters, dualPlateParameters, dualPlateParameters, dualPlateParameters};
const QuadraticToLinearTriodeGridCurrentModelParameters quadQuadraticToLinearModels[4] = {
    gridParameters, gridParameters, gridParameters, gridParameters};
const VectorizedPyravinTriodePlateCurrentModelV2<double, InstructionSet::SSE2Pair>
    quadVectorizedPyravinTriodePlateCurrentModel(quadPyravinModels);
const VectorizedQuadraticToLinearTriodeGridCurrentModel<double, InstructionSet::SSE2Pair>
    quadVectorizedQuadraticToLinearTriodeGridCurrentModel(quadQuadraticToLinearModels);

const TriodeComponents vectorizedComponentsDualModelA[4] = {components, components, components, components};
const TriodeComponents vectorizedComponentsDualModelB[4] = {components, components, components, components};

// Grid law first, plate law second, as in hdModel, then one component record per lane. The laws go
// in by address, so both must live as long as the pair; static storage in one unit ensures it, as
// destruction runs in reverse order.
const VectorizedTriodeModel<double, InstructionSet::SSE2Pair> vectorizedTriodeModelDualCh2A = {
    &quadVectorizedQuadraticToLinearTriodeGridCurrentModel,
    &quadVectorizedPyravinTriodePlateCurrentModel,
    {vectorizedComponentsDualModelA[0], vectorizedComponentsDualModelA[1], vectorizedComponentsDualModelA[2],
     vectorizedComponentsDualModelA[3]}};
const VectorizedTriodeModel<double, InstructionSet::SSE2Pair> vectorizedTriodeModelDualCh2B = {
    &quadVectorizedQuadraticToLinearTriodeGridCurrentModel,
    &quadVectorizedPyravinTriodePlateCurrentModel,
    {vectorizedComponentsDualModelB[0], vectorizedComponentsDualModelB[1], vectorizedComponentsDualModelB[2],
     vectorizedComponentsDualModelB[3]}};
const VectorizedTriodeModel<double, InstructionSet::SSE2Pair> vectorizedTriodeModelDualCh3A = {
    &quadVectorizedQuadraticToLinearTriodeGridCurrentModel,
    &quadVectorizedPyravinTriodePlateCurrentModel,
    {vectorizedComponentsDualModelA[0], vectorizedComponentsDualModelA[1], vectorizedComponentsDualModelA[2],
     vectorizedComponentsDualModelA[3]}};
// Same laws and B records as the channel 2 pair: a valve change for channel 3 alone needs law
// objects of its own.
const VectorizedTriodeModel<double, InstructionSet::SSE2Pair> vectorizedTriodeModelDualCh3B = {
    &quadVectorizedQuadraticToLinearTriodeGridCurrentModel,
    &quadVectorizedPyravinTriodePlateCurrentModel,
    {vectorizedComponentsDualModelB[0], vectorizedComponentsDualModelB[1], vectorizedComponentsDualModelB[2],
     vectorizedComponentsDualModelB[3]}};

} // namespace Pyravin::VudaveDuzederTriodeModels
