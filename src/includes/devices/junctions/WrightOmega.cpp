#include "devices/junctions/WrightOmega.h"

#include <array>
#include <cmath>
#include <limits>

namespace Pyravin
{

namespace
{
/** Newton's method on w + ln w = x in extended precision from a start below the root or above it, written
    so that w stays positive: w <- w (1 + x - ln w) / (1 + w). */
long double refineOmega(long double x, long double w) noexcept
{
    for (int step = 0; step < 100; ++step)
    {
        const long double next = w * (1.0L + x - std::log(w)) / (1.0L + w);
        const bool settled = std::fabs(next - w) <= 1e-18L * next;
        w = next;
        if (settled)
            break;
    }
    return w;
}

/** w(x) in extended precision for finite x from -745 up. */
long double extendedOmega(long double x) noexcept
{
    if (x <= -1.0L)
        return refineOmega(x, std::exp(x));
    if (x < 1.0L)
        return refineOmega(x,
                           0.5671432904097838L + 0.4328567095902162L * x); // the chord through w(0), w(1) = 1
    return refineOmega(x, x - std::log(x));
}
} // namespace

double WrightOmega::exact(double t) noexcept
{
    if (std::isnan(t) || t == std::numeric_limits<double>::infinity())
        return t;
    if (t < -745.0)
        return 0.0; // e^t is below the smallest double
    return static_cast<double>(extendedOmega(t));
}

WrightOmega::WrightOmega() noexcept
{
    static const std::array<Piece, numPieces> table = []
    {
        std::array<Piece, numPieces> built{};
        long double w1 = extendedOmega(1.0 - shift);
        for (int octave = 0; octave < numOctaves; ++octave)
        {
            const double start = std::ldexp(1.0, octave);
            const double h = start / piecesPerOctave;
            for (int k = 0; k < piecesPerOctave; ++k)
            {
                // Nodes are exact doubles: start + k h has at most 8 fraction bits.
                const double left = start + k * h - shift;
                const double right = left + h;
                // The piece's left value is the last piece's right one; the next node's value starts from
                // it, below the root as w rises.
                const long double w0 = w1;
                w1 = refineOmega(right, w0);
                const long double d0 = w0 / (1.0L + w0), d1 = w1 / (1.0L + w1);
                const long double secant = (w1 - w0) / h;
                built[static_cast<size_t>(octave * piecesPerOctave + k)] = {
                    static_cast<double>(w0), static_cast<double>(d0),
                    static_cast<double>((3.0L * secant - 2.0L * d0 - d1) / h),
                    static_cast<double>((d0 + d1 - 2.0L * secant) / (static_cast<long double>(h) * h))};
            }
        }
        return built;
    }();
    pieces = table.data();
}

} // namespace Pyravin
