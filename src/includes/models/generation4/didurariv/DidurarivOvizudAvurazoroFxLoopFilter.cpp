/*
 * Fills an analog transfer function, in ascending powers of s, once at construction and then has
 * the base class derive the digital coefficients.
 */
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroFxLoopFilter.h"

namespace Pyravin
{

DidurarivOvizudAvurazoroFxLoopFilter::DidurarivOvizudAvurazoroFxLoopFilter(double constantValue,
                                                                           float sampleRate)
    : IIRFilter<double, 4>(sampleRate), constant(constantValue)
{
    const double x = constant;
    analogA[0] = 393631.423611161;
    // A constant of 615.016 adds about 11.4 here.
    analogA[1] = 0.01850067690972457 * x + 1017.5376000483881 + 39702.6104526347;
    analogA[2] = 0.0018660226912738309 * x + 82.48403597537566 + 656.968582691508;
    analogA[3] = 3.0877523386500876e-5 * x + 1.2779448135917364 + 0.00203881703313674;
    analogA[4] = 9.582440055742678e-11 * x + 2.1648415202254766e-6;
    // The numerator starts at the second power of s while analogA[0] is nonzero, so DC gain is
    // zero.
    analogB[0] = 0.0;
    analogB[1] = 0.0;
    analogB[2] = -787.3857830197776;
    analogB[3] = -38.10963975281482;
    analogB[4] = 5.670374971808475e-8;
    updateDigitalCoefficients();
}

} // namespace Pyravin
