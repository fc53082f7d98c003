#pragma once

#include "pyravin_dsp/factorizer/FactorizerSkewedChain.h"

namespace Pyravin
{

/** Two factorized filters in series over a block, second after first; in may equal out. When neither
    crossfades and their sections fit the lanes together, the two cascades run as one skewed cascade,
    first's sections then second's: each section computes what it computes in its own filter, so the
    outputs and memories are those of first.process and then second.process, bit for bit, while the two
    cascades' feedback overlaps in one loop instead of running one after the other. Otherwise the two
    run one after the other. First and Second are FilterFactorizerWrapper types in double precision. */
template <typename First, typename Second>
void processFactorizedInSeries(First& first, Second& second, const double* in, double* out, int n) noexcept
{
    const bool firstSteady = first.beginSteadyBlock();
    const bool secondSteady = second.beginSteadyBlock();
    const int firstCount = first.activeCount;
    const int count = firstCount + second.activeCount;
    if (!firstSteady || !secondSteady || count > FactorizerSkewedChainLanes::maxSections ||
        !factorizerSkewedChainAvailable())
    {
        first.process(in, out, n);
        second.process(out, out, n);
        return;
    }

    FactorizerSkewedChainLanes lanes;
    first.loadLanes(lanes, 0, firstCount);
    second.loadLanes(lanes, firstCount, second.activeCount);
    runFactorizerSkewedChain(lanes, count, in, out, n);
    first.storeLanes(lanes, 0, firstCount);
    second.storeLanes(lanes, firstCount, second.activeCount);
}

} // namespace Pyravin
