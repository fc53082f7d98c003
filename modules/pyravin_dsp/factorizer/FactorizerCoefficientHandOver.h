#pragma once

#include "pyravin_core/threads/ConcurrentObject.h"

namespace Pyravin
{

/** The hand-over of analog coefficients from the control side to the audio side: the control side fills
    and publishes a whole set, the audio side adopts only the latest complete set at its next processing
    call (a triple buffer: no set is ever torn, and nothing locks). */
template <typename T, int NumCoefficients>
struct FactorizerCoefficientHandOver
{
    /** One complete set of analog coefficients: the numerator b0..bN, then the denominator a0..aN. */
    struct CoefficientSet
    {
        T values[NumCoefficients] = {};
    };

    /** Sets published by the control side and adopted whole by the audio side, only the latest of them. */
    ConcurrentObject<CoefficientSet> coefficientSets;

    /** The set the active cascade was built from; audio side only. */
    T* currentCoefficients = nullptr;
};

} // namespace Pyravin
