#pragma once

#include "devices/diodes/ShockleyAntiparallelDiodesCurrentModel.h"
#include "devices/triodes/CompositeTriodeModel.h"
#include "devices/triodes/PyravinTriodePlateCurrentModel.h"
#include "devices/triodes/QuadraticToLinearTriodeGridCurrentModel.h"
#include "devices/triodes/VectorizedPyravinTriodePlateCurrentModelV2.h"
#include "devices/triodes/VectorizedQuadraticToLinearTriodeGridCurrentModel.h"
#include "devices/triodes/VectorizedTriodeModel.h"

/**
    The Didurariv Ovizud Avurazoro's device models, built once by static initialisation and shared
    read-only by every instance: the scalar triode pair of the clean channel, the four-lane triode
    pair of the lead channel (the same fit in every lane) and the boost's clipping diodes.
*/
namespace Pyravin::DidurarivOvizudAvurazoroTriodeModels
{

/** Plate law of the clean channel's triodes: mu, perveance slope, knee (V), perveance, offset (V), mu2. */
inline constexpr PyravinTriodePlateCurrentModelParameters hdPlateParameters = {89.5544,    4.171717e-8, 4.2,
                                                                               1.09433e-6, 50.5,        0.16};
/** Grid law of every preamp triode: quadratic (A/V^2), linear (A/V), constant (A), knee (V). */
inline constexpr QuadraticToLinearTriodeGridCurrentModelParameters gridParameters = {0.0002152147111422227,
                                                                                     0.0, 0.0, 5.0};
/** Plate law of the lead channel's triodes (all four lanes). */
inline constexpr PyravinTriodePlateCurrentModelV2Parameters leadPlateParameters = {
    79.334984, 2.202666576e-7, 0.42, 1.6743249000000001e-6, 14.645};
/** Small-signal record the model pairs carry (plate resistance, three capacitances); no solver reads it. */
inline constexpr TriodeComponents triodeComponents = {62500.0, 2.3e-12, 2.4e-12, 9e-13};

extern const PyravinTriodePlateCurrentModel pyravinTriodePlateCurrentModel;
extern const QuadraticToLinearTriodeGridCurrentModel quadraticToLinearTriodeGridCurrentModel;
extern const CompositeTriodeModel hdModel;

extern const VectorizedPyravinTriodePlateCurrentModelV2<double, InstructionSet::SSE2Pair>
    quadVectorizedPyravinTriodePlateCurrentModel;
extern const VectorizedQuadraticToLinearTriodeGridCurrentModel<double, InstructionSet::SSE2Pair>
    quadVectorizedQuadraticToLinearTriodeGridCurrentModel;
extern const VectorizedTriodeModel<double, InstructionSet::SSE2Pair> vectorizedTriodeModelDualLeadA;
extern const VectorizedTriodeModel<double, InstructionSet::SSE2Pair> vectorizedTriodeModelDualLeadB;

} // namespace Pyravin::DidurarivOvizudAvurazoroTriodeModels

namespace Pyravin::DidurarivOvizudAvurazoroTSDiodeModels
{

/** The boost's antiparallel silicon pair: Is (A), 1/(n Vt) (1/V), parallel conductance (S). */
inline constexpr ShockleyDiodeCurrentModelParameters diodeParameters = {2.2282239999999998e-8,
                                                                        17.691988579516337, 1.92e-7};

extern ShockleyAntiparallelDiodesCurrentModel shockleyModel;

} // namespace Pyravin::DidurarivOvizudAvurazoroTSDiodeModels
