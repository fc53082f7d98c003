#pragma once

#include "models/generation4/vudave/VudaveDuzederTapers.h"

namespace Pyravin
{

/** One term of a tone-stack coefficient polynomial: a product of leg resistances (a bit mask) and its
    factor for each power of s, s^0 to s^5. */
struct VudaveDuzederTonestackTerm
{
    unsigned resistances;
    double factors[6];
};

namespace VudaveDuzederTonestackPolynomial
{

/** Leg resistances in the order of the terms' bits: S, B, M, T1, T2, V1, V2 (ohm). */
enum Leg
{
    source,
    bass,
    mid,
    treble1,
    treble2,
    volume1,
    volume2
};

/** Pot positions after their laws, in single precision and limited to the track, widened: the bass
    through its two-segment taper, the others linear. */
struct Positions
{
    double b, m, t, v;
};

inline Positions positions(float bassPosition, float midPosition, float treblePosition,
                           float volumePosition) noexcept
{
    using namespace VudaveDuzederTapers;
    return {limitPosition(bassTaper(bassPosition)), limitPosition(midPosition), limitPosition(treblePosition),
            limitPosition(volumePosition)};
}

/** Writes the six coefficients of the terms for the given leg resistances: every product of legs is
    formed once, from the product without its lowest leg, then the terms are summed power by power. */
template <int NumLegs, int NumTerms>
void evaluate(const VudaveDuzederTonestackTerm (&terms)[NumTerms], const double (&legs)[NumLegs],
              double* coefficients) noexcept
{
    double products[1 << NumLegs];
    products[0] = 1.0;
    for (unsigned mask = 1; mask < (1u << NumLegs); ++mask)
        products[mask] = products[mask & (mask - 1)] * legs[__builtin_ctz(mask)];
    for (int k = 0; k < 6; ++k)
        coefficients[k] = 0.0;
    for (const VudaveDuzederTonestackTerm& term : terms)
        for (int k = 0; k < 6; ++k)
            coefficients[k] += term.factors[k] * products[term.resistances];
}

} // namespace VudaveDuzederTonestackPolynomial
} // namespace Pyravin
