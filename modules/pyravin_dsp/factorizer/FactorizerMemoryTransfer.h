#pragma once

#include "pyravin_dsp/sections/TBaseFilter.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace Pyravin
{

/** Hands the signal memory of a running cascade to the sections of the cascade replacing it, so a change
    of the filter does not restart it from silence. Sections of equal order copy their memories; where a
    second-order section splits into two first-order ones (or two merge into one), the signal between
    the two is solved from both difference equations. The new chain may be reordered so that split
    halves stay neighbours; the restarts this takes are bounded by Order squared. */
template <typename T, int Order>
struct FactorizerMemoryTransfer
{
    using Section = TBaseFilter<T>;

    /** Returns false, leaving the new sections unusable, when a split cannot be solved for the
        intermediate signal. */
    static bool transfer(Section* const* activeChain, int activeCount, Section** inactiveChain,
                         int inactiveCount) noexcept
    {
        bool oldUsed[Order] = {};
        bool newUsed[Order] = {};
        const auto clearMarks = [&]
        {
            std::fill(std::begin(oldUsed), std::end(oldUsed), false);
            std::fill(std::begin(newUsed), std::end(newUsed), false);
        };
        const auto firstUnmarked = [](const bool* used, Section* const* chain, int from, int count, int order)
        {
            for (int k = from; k < count; ++k)
                if (!used[k] && (order == 0 || chain[k]->order == order))
                    return k;
            return -1;
        };

        // Each restart moves a section towards the front of the new chain; this bounds them all.
        int restartsLeft = Order * Order;

        int j = 0;
        while (j < inactiveCount)
        {
            const int i = firstUnmarked(oldUsed, activeChain, 0, activeCount, 0);
            Section& incoming = *inactiveChain[j];
            if (i < 0 || newUsed[j])
            {
                ++j;
                continue;
            }
            Section& outgoing = *activeChain[i];

            if (incoming.order == outgoing.order)
            {
                incoming.copyMemoryFrom(outgoing);
                oldUsed[i] = newUsed[j] = true;
            }
            else if (incoming.order == 2)
            {
                const int l = firstUnmarked(oldUsed, activeChain, i + 1, activeCount, 1);
                if (l >= 0)
                {
                    const Section& next = *activeChain[l];
                    for (int m = 1; m <= 2; ++m)
                    {
                        incoming.inputMemory[m] = outgoing.inputMemory[m];
                        incoming.outputMemory[m] = next.outputMemory[m];
                    }
                    oldUsed[i] = oldUsed[l] = newUsed[j] = true;
                }
                else if (i != activeCount - 1)
                {
                    const int m = firstUnmarked(oldUsed, activeChain, i + 1, activeCount, 2);
                    if (m >= 0)
                    {
                        incoming.copyMemoryFrom(*activeChain[m]);
                        oldUsed[m] = newUsed[j] = true;
                        if (j + 1 < inactiveCount && inactiveChain[j + 1]->order != incoming.order &&
                            restartsLeft-- > 0)
                        {
                            std::swap(inactiveChain[j], inactiveChain[j + 1]);
                            clearMarks();
                            j = 0;
                            continue;
                        }
                    }
                }
            }
            else if (j + 1 < inactiveCount)
            {
                const int k = firstUnmarked(newUsed, inactiveChain, j + 1, inactiveCount, 1);
                if (k >= 0)
                {
                    if (!splitMemory(outgoing, incoming, *inactiveChain[k]))
                        return false;
                    newUsed[k] = oldUsed[i] = newUsed[j] = true;

                    if (k > j + 1 && restartsLeft-- > 0)
                    {
                        std::rotate(inactiveChain + j + 1, inactiveChain + k, inactiveChain + k + 1);
                        clearMarks();
                        j = 0;
                        continue;
                    }
                }
            }
            ++j;
        }
        return true;
    }

    /** Memory of a second-order section S handed to the first-order sections P and Q with P·Q = S: P takes
        S's input history, Q its output history, and the signal w between them is solved from both
        difference equations at the previous sample. */
    static bool splitMemory(const Section& s, Section& p, Section& q) noexcept
    {
        const T x1 = s.inputMemory[1], x2 = s.inputMemory[2];
        const T y1 = s.outputMemory[1], y2 = s.outputMemory[2];
        const T bP0 = p.digitalB[0], bP1 = p.digitalB[1], aP1 = p.digitalA[1];
        const T bQ0 = q.digitalB[0], bQ1 = q.digitalB[1], aQ1 = q.digitalA[1];

        const T determinant = aP1 * bQ0 - bQ1;
        if (determinant == T(0))
            return false;

        const T u = bP0 * x1 + bP1 * x2;
        const T w2 = (bQ0 * u - y1 - aQ1 * y2) / determinant;
        const T w1 = -(bQ1 * u - aP1 * (y1 + aQ1 * y2)) / determinant;
        if (!std::isfinite(w1) || !std::isfinite(w2))
            return false;

        p.inputMemory[1] = x1;
        p.inputMemory[2] = x2;
        q.outputMemory[1] = y1;
        q.outputMemory[2] = y2;
        p.outputMemory[1] = q.inputMemory[1] = w1;
        p.outputMemory[2] = q.inputMemory[2] = w2;
        return true;
    }
};

} // namespace Pyravin
