#pragma once

#include <bit>
#include <cstdint>

namespace Pyravin
{

/**
    The Wright omega function w(t), the solution w of w + ln w = t (equally Lambert's W of e^t), which
    solves an exponential junction beside a resistor in closed form: a e^y + y = s has y = s - w(s + ln a).

    exact() iterates Newton's method on w + ln w = t in extended precision to the nearest double. The
    table reads cubic Hermite pieces (exact values and slopes w' = w / (1 + w) at both ends) on nodes
    spaced 1/256 of an octave of t + shift, so pieces are short where the curve bends (around t = 0) and
    long where it is almost straight; the node and the piece come from the bits of t + shift, without a
    division or a logarithm. Over the table's range its error stays below 1e-10.
*/
class WrightOmega
{
public:
    /** The table's range: lowest <= t < highest. */
    static constexpr double shift = 8.0;
    static constexpr double lowest = 1.0 - shift;
    static constexpr double highest = 2048.0 - shift;

    /** Builds the table on first use, so construct the first user off the audio thread. */
    WrightOmega() noexcept;

    /** w(t) from the table for t in [lowest, highest); NaN for any other t (NaN included). */
    double operator()(double t) const noexcept { return atShifted(t + shift); }

    /** w(shifted - shift) from the table, for callers that fold the shift into their own sums. */
    double atShifted(double shifted) const noexcept
    {
        if (!(shifted >= 1.0 && shifted < 2048.0))
            return std::bit_cast<double>(quietNaNBits);
        const uint64_t bits = std::bit_cast<uint64_t>(shifted);
        const Piece& piece = pieces[(bits >> fractionShift) - firstIndexBits];
        const double delta = shifted - std::bit_cast<double>(bits & nodeMask);
        const double square = delta * delta;
        return (piece.value + delta * piece.slope) + square * (piece.curvature + delta * piece.cubic);
    }

    /** w(t) to double precision for any t: 0 at minus infinity, t at plus infinity, NaN for NaN. */
    static double exact(double t) noexcept;

    static constexpr int piecesPerOctave = 256;
    static constexpr int numOctaves = 11; // t + shift from 1 to 2048
    static constexpr int numPieces = piecesPerOctave * numOctaves;

    /** One piece: w(node + delta) = value + slope delta + curvature delta^2 + cubic delta^3. */
    struct alignas(32) Piece
    {
        double value, slope, curvature, cubic;
    };

private:
    static constexpr int fractionShift = 52 - 8; // 8 fraction bits pick one of 256 pieces in an octave
    static constexpr uint64_t firstIndexBits = uint64_t{1023} << 8;
    static constexpr uint64_t nodeMask = ~((uint64_t{1} << fractionShift) - 1);
    static constexpr uint64_t quietNaNBits = 0x7ff8000000000000ull;

    const Piece* pieces;
};

} // namespace Pyravin
