#pragma once

#include "devices/diodes/ShockleyDiodeCurrentModelParameters.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace Pyravin
{

/**
    The voltage v across two equal Shockley diodes in antiparallel (each with its leakage Gp) that sit in
    parallel with a linear conductance G, for a current b into the three:

        G v + 2 Gp v + 2 Is sinh(k v) = b.

    The solution v(b) is odd, increasing and concave for b > 0. It is tabulated once per conductance as
    quintic Hermite segments through exact solutions (Newton's method to rounding) with their first and
    second derivatives, dv/db = 1 / f' and d2v/db2 = -f'' / f'^3 for the current f(v): 32 segments per
    octave of |b|, the segment read from the floating-point bits of |b| and the position in it from the
    remaining mantissa bits, plus one segment from 0 to the table's lowest current. The interpolation stays
    within a few 1e-12 V of the curve, closer than a Newton iteration stopped on a 1e-6 V step comes.

    checkSolutions() verifies interpolated values by one Newton step on the equation itself (a caller then
    solves again by iteration where a step would move a value by more than checkTolerance), and solve()
    checks one value and polishes it by Newton's method where the check fails. Beyond the table's highest
    current (the diodes a little over 1 V) or for a non-finite current, covers() is false and the caller
    solves by iteration.
*/
class SymmetricDiodeFeedbackCurve
{
public:
    static constexpr int segmentBits = 5; // mantissa bits that choose the segment in its octave
    static constexpr int segmentsPerOctave = 1 << segmentBits;
    static constexpr int lowestOctave = -26; // 2^-26 A, a millivolt across the diodes
    static constexpr int highestOctave = -2; // 2^-2 A, a little over 1 V across the diodes
    /** The largest Newton step the check lets pass (V): above the table's interpolation error (a few
        1e-12 V) and the check's own resolution (under 1e-9 V), far below what the circuit can tell. */
    static constexpr double checkTolerance = 2e-9;
    static constexpr int numSegments = (highestOctave - lowestOctave) * segmentsPerOctave + 1;

    /** Tabulates the curve for the pair p beside the linear conductance (S). Allocates nothing. */
    void build(const ShockleyDiodeCurrentModelParameters& p, double linearConductance) noexcept;

    /** Whether b lies within the table (false beyond its highest current and for a non-finite b). */
    bool covers(double b) const noexcept { return std::abs(b) < highestCurrent; }

    /** The tabulated v for a current b the table covers, within a few 1e-12 V of the solution. */
    double interpolate(double b) const noexcept
    {
        return std::copysign(interpolateMagnitude(std::abs(b)), b);
    }

    /**
        Checks count pairs (b, v) by one Newton step each: true when no step would move v by more than
        checkTolerance. The pairs are independent: they are checked two to a vector register.
    */
    bool checkSolutions(const double* currents, const double* voltages, int count) const noexcept;

    /** checkSolutions()'s two forms: two pairs to a register, and eight on processors with AVX-512 (only
        there: elsewhere the two-pair form). checkSolutions() takes the widest the processor runs. */
    bool checkSolutionsBaseline(const double* currents, const double* voltages, int count) const noexcept;
    bool checkSolutionsWide(const double* currents, const double* voltages, int count) const noexcept;

    /** One pair (b, v) checked as checkSolutions does. */
    bool checkSolution(double b, double v) const noexcept
    {
        return stepIsWithinTolerance(std::abs(b), std::abs(v));
    }

    /** v for the current b, checked and where needed polished by Newton's method; false (v untouched)
        when b lies beyond the table. */
    bool solve(double b, double& v) const noexcept
    {
        if (!covers(b))
            return false;
        const double magnitude = std::abs(b);
        const double start = interpolateMagnitude(magnitude);
        v = std::copysign(stepIsWithinTolerance(magnitude, start) ? start : polish(magnitude, start), b);
        return true;
    }

private:
    struct Segment
    {
        double c0, c1, c2, c3, c4, c5; // v = c0 + c1 t + ... + c5 t^5, t from 0 to 1 across the segment
    };

    static constexpr int positionBits = 52 - segmentBits; // the mantissa bits below the segment's
    static constexpr uint64_t positionMask = (uint64_t{1} << positionBits) - 1;
    static constexpr uint64_t oneBits = 0x3FF0000000000000ull;

    double interpolateMagnitude(double magnitude) const noexcept
    {
        const Segment* segment;
        double t;
        if (magnitude < lowestCurrent)
        {
            segment = &segments[0];
            t = magnitude * inverseLowestCurrent;
        }
        else
        {
            const uint64_t bits = std::bit_cast<uint64_t>(magnitude);
            segment = &segments[(bits >> positionBits) - firstSegmentKey];
            t = std::bit_cast<double>(((bits & positionMask) << segmentBits) | oneBits) - 1.0;
        }
        // Estrin's scheme: three independent pairs, then t^2 and t^4.
        const double t2 = t * t;
        const double low = segment->c0 + t * segment->c1;
        const double middle = segment->c2 + t * segment->c3;
        const double high = segment->c4 + t * segment->c5;
        return (low + t2 * middle) + (t2 * t2) * high;
    }

    bool stepIsWithinTolerance(double b, double v) const noexcept
    {
        double e, inverseE;
        exponentialPair(thermalFactor * v, e, inverseE);
        const double f = conductance * v + saturationCurrent * (e - inverseE) - b;
        const double derivative = conductance + saturationCurrentTimesK * (e + inverseE);
        return std::abs(f) <= checkTolerance * derivative;
    }

    /**
        exp(u) and exp(-u) for 0 <= u < 700 to 6e-9 relative, inline and without a division: enough for the
        check (an error of 6e-9 in both moves its Newton step by 6e-9 / k, under 1e-9 V). u = n ln 2 + r with
        |r| <= ln 2 / 2; the even and odd Taylor parts of exp(r) to r^7 serve both.
    */
    static void exponentialPair(double u, double& e, double& inverseE) noexcept
    {
        constexpr double log2e = 1.4426950408889634, ln2 = 0.6931471805599453,
                         shifter = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer
        const double shifted = u * log2e + shifter;
        const double r = u - (shifted - shifter) * ln2;
        const double r2 = r * r, r4 = r2 * r2;
        const double even = (1.0 + r2 * (1.0 / 2)) + r4 * ((1.0 / 24) + r2 * (1.0 / 720));
        const double odd = r * ((1.0 + r2 * (1.0 / 6)) + r4 * ((1.0 / 120) + r2 * (1.0 / 5040)));
        const int64_t exponent = std::bit_cast<int64_t>(shifted) - std::bit_cast<int64_t>(shifter);
        e = (even + odd) * std::bit_cast<double>(static_cast<uint64_t>(1023 + exponent) << 52);
        inverseE = (even - odd) * std::bit_cast<double>(static_cast<uint64_t>(1023 - exponent) << 52);
    }

    /** Where the check fails: Newton's method on to the root from the checked step. */
    [[gnu::noinline]] double polish(double b, double v) const noexcept;

    /** Solves the equation for b >= 0 by Newton's method, to rounding. */
    double solveExactly(double b, double estimate) const noexcept;
    void slopesAt(double v, double& slope, double& curvature) const noexcept;

    std::array<Segment, numSegments> segments{};
    double conductance = 0.0; // G + 2 Gp
    double saturationCurrent = 0.0;
    double thermalFactor = 0.0;
    double saturationCurrentTimesK = 0.0;
    double lowestCurrent = 0.0, inverseLowestCurrent = 0.0, highestCurrent = 0.0;
    uint64_t firstSegmentKey = 0; // the top bits of lowestCurrent, less one for the segment below it
};

} // namespace Pyravin
