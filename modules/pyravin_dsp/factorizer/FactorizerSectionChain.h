#pragma once

#include "pyravin_dsp/factorizer/FactorizerSectionPolynomials.h"
#include "pyravin_dsp/factorizer/FactorizerSkewedChain.h"
#include "pyravin_dsp/sections/TBaseFilter.h"
#include "pyravin_dsp/sections/TBilinearFilterExtended.h"
#include "pyravin_dsp/sections/TBiquadraticFilter.h"
#include "pyravin_dsp/sections/TZeroOrderFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>

namespace Pyravin
{

/** The sections of a factorized filter: fixed pools of first- and second-order sections, the running
    (active) chain and the chain being built (inactive), and the loops that run a chain. A chain of no
    sections is the gain section alone. Every section exists from construction, so building a new
    chain takes sections from the pools and never allocates. */
template <typename T, int Order>
class FactorizerSectionChain
{
public:
    using Section = TBaseFilter<T>;
    using SectionPolynomial = FixedOrderPolynomial<T, 2>;

    static constexpr int numFirstOrderSections = 2 * Order;
    static constexpr int numSecondOrderSections = 2 * (Order / 2);

    FactorizerSectionChain() noexcept { gainSection.digitalB[0] = T(1); }

    /** Clears the signal memory of the running cascade. Not concurrent with process. */
    void resetMemory() noexcept
    {
        for (int s = 0; s < activeCount; ++s)
            if (activeChain[s] != nullptr)
                activeChain[s]->resetMemory();
    }

    TZeroOrderFilter<T> gainSection;

private:
    TBilinearFilterExtended<T> firstOrderSections[numFirstOrderSections];
    TBiquadraticFilter<T> secondOrderSections[numSecondOrderSections];

public:
    int32_t activeCount = 0;
    int32_t inactiveCount = 0;
    Section* activeChain[Order] = {};
    Section* inactiveChain[Order] = {};

protected:
    /** Loads the section polynomials into free pool sections, which form the inactive chain. */
    void updateInactiveFilters(const SectionPolynomial* numerators, const SectionPolynomial* denominators,
                               int count) noexcept
    {
        std::fill(std::begin(inactiveChain), std::end(inactiveChain), nullptr);

        for (int t = 0; t < count; ++t)
        {
            const bool secondOrder = denominators[t][2] != T(0);
            Section* section = secondOrder ? findFreeSection(secondOrderSections, numSecondOrderSections, t)
                                           : findFreeSection(firstOrderSections, numFirstOrderSections, t);
            inactiveChain[t] = section;
            if (section == nullptr)
                continue;

            section->resetCoefficients();
            section->resetMemory();
            const int numeratorSize =
                std::min(FactorizerSectionPolynomials<T>::polynomialSize(numerators[t]), section->order + 1);
            const int denominatorSize = std::min(
                FactorizerSectionPolynomials<T>::polynomialSize(denominators[t]), section->order + 1);
            for (int c = 0; c < numeratorSize; ++c)
                section->analogB[c] = numerators[t][c];
            for (int c = 0; c < denominatorSize; ++c)
                section->analogA[c] = denominators[t][c];
        }

        inactiveCount = count;
    }

    T runChain(Section* const* chain, int count, T x) noexcept
    {
        if (count == 0)
            return x * gainSection.digitalB[0];
        for (int s = 0; s < count; ++s)
            x = chain[s]->process(x);
        return x;
    }

    template <int... Counts>
    void runActiveChainOverBlock(const T* in, T* out, int n, std::integer_sequence<int, Counts...>) noexcept
    {
        const int count = activeCount;
        ((count == Counts && (runChainOverBlock<Counts>(in, out, n), true)) || ...);
    }

    /** Whether a cascade of Count sections may run in the skewed vector loop: in double precision, from
        four sections on. Up to three, the scalar loop overlaps its few sections nearly as well, and in the
        amplifier models the skewed loop gained nothing measurable there. */
    template <int Count>
    static constexpr bool mayRunSkewed() noexcept
    {
        return std::is_same_v<T, double> && Count >= 4 && Count <= FactorizerSkewedChainLanes::maxSections;
    }

    /** A chain of Count sections over a block: the skewed vector loop where it runs, else the scalar
        loop; both give the same outputs and memories bit for bit. Kept out of line: inlined side by side
        for every count, the loops lose their registers. */
    template <int Count>
    [[gnu::noinline]] void runChainOverBlock(const T* in, T* out, int n) noexcept
    {
        if constexpr (mayRunSkewed<Count>())
        {
            if (factorizerSkewedChainAvailable())
            {
                runChainOverBlockSkewed<Count>(in, out, n);
                return;
            }
        }
        runChainOverBlockScalar<Count>(in, out, n);
    }

    /** The skewed loop: the sections' coefficients and memories laid out one section per lane. */
    template <int Count>
    void runChainOverBlockSkewed(const T* in, T* out, int n,
                                 FactorizerSkewedChainForm form = FactorizerSkewedChainForm::best) noexcept
    {
        static_assert(std::is_same_v<T, double> && Count >= 2 &&
                      Count <= FactorizerSkewedChainLanes::maxSections);
        FactorizerSkewedChainLanes lanes;
        loadLanes(lanes, 0, Count);
        runFactorizerSkewedChain(lanes, Count, in, out, n, form);
        storeLanes(lanes, 0, Count);
    }

public:
    /** Lays the first count running sections into lanes first to first + count - 1 of the skewed loop:
        coefficients and memories. Double precision only. */
    void loadLanes(FactorizerSkewedChainLanes& lanes, int first, int count) const noexcept
    {
        static_assert(std::is_same_v<T, double>, "the skewed loop runs in double precision");
        for (int s = 0; s < count; ++s)
        {
            const Section& section = *activeChain[s];
            const bool secondOrder = section.order == 2;
            const int lane = first + s;
            lanes.b0[lane] = section.digitalB[0];
            lanes.b1[lane] = section.digitalB[1];
            lanes.nb2[lane] = secondOrder ? -section.digitalB[2] : T(0);
            lanes.a1[lane] = section.digitalA[1];
            lanes.a2[lane] = secondOrder ? section.digitalA[2] : T(0);
            lanes.secondOrderMask[lane] = secondOrder ? ~uint64_t(0) : uint64_t(0);
            lanes.x1[lane] = section.inputMemory[1];
            lanes.x2[lane] = section.inputMemory[2];
            lanes.y1[lane] = section.outputMemory[1];
            lanes.y2[lane] = section.outputMemory[2];
        }
    }

    /** Takes the memories of the first count running sections back from lanes first onwards. */
    void storeLanes(const FactorizerSkewedChainLanes& lanes, int first, int count) noexcept
    {
        for (int s = 0; s < count; ++s)
        {
            Section& section = *activeChain[s];
            const int lane = first + s;
            section.inputMemory[1] = lanes.x1[lane];
            section.inputMemory[2] = lanes.x2[lane];
            section.outputMemory[1] = lanes.y1[lane];
            section.outputMemory[2] = lanes.y2[lane];
        }
    }

protected:
    /** A chain of Count sections over a block, sample by sample through all sections. Each section
        computes the recurrence of its own process (first or second order, direct form I), but with the
        sections of one sample in one unrolled loop and their memories in registers, the processor
        overlaps the feedback of neighbouring sections instead of waiting on one section at a time. */
    template <int Count>
    void runChainOverBlockScalar(const T* in, T* out, int n) noexcept
    {
        if constexpr (Count == 0)
        {
            gainSection.process(in, out, n);
        }
        else
        {
            T b0[Count], b1[Count], b2[Count], a1[Count], a2[Count];
            T x1[Count], x2[Count], y1[Count], y2[Count];
            bool secondOrder[Count];
            for (int s = 0; s < Count; ++s)
            {
                const Section& section = *activeChain[s];
                secondOrder[s] = section.order == 2;
                b0[s] = section.digitalB[0];
                b1[s] = section.digitalB[1];
                b2[s] = secondOrder[s] ? section.digitalB[2] : T(0);
                a1[s] = section.digitalA[1];
                a2[s] = secondOrder[s] ? section.digitalA[2] : T(0);
                x1[s] = section.inputMemory[1];
                x2[s] = section.inputMemory[2];
                y1[s] = section.outputMemory[1];
                y2[s] = section.outputMemory[2];
            }

            for (int i = 0; i < n; ++i)
            {
                T x = in[i];
#pragma GCC unroll 16
                for (int s = 0; s < Count; ++s)
                {
                    const T y = secondOrder[s] ? ((b0[s] * x + b1[s] * x1[s]) + b2[s] * x2[s]) -
                                                     a1[s] * y1[s] - a2[s] * y2[s]
                                               : (b1[s] * x1[s] + b0[s] * x) - a1[s] * y1[s];
                    x2[s] = x1[s];
                    x1[s] = x;
                    y2[s] = y1[s];
                    y1[s] = y;
                    x = y;
                }
                out[i] = x;
            }

            for (int s = 0; s < Count; ++s)
            {
                Section& section = *activeChain[s];
                section.inputMemory[1] = x1[s];
                section.inputMemory[2] = x2[s];
                section.outputMemory[1] = y1[s];
                section.outputMemory[2] = y2[s];
            }
        }
    }

    template <typename Pool>
    Section* findFreeSection(Pool* pool, int poolSize, int numTaken) noexcept
    {
        for (int p = 0; p < poolSize; ++p)
        {
            Section* candidate = &pool[p];
            const bool running =
                std::find(activeChain, activeChain + activeCount, candidate) != activeChain + activeCount;
            const bool taken =
                std::find(inactiveChain, inactiveChain + numTaken, candidate) != inactiveChain + numTaken;
            if (!running && !taken)
                return candidate;
        }
        return nullptr;
    }

    bool inactiveChainIsComplete() const noexcept
    {
        return std::find(inactiveChain, inactiveChain + inactiveCount, nullptr) ==
               inactiveChain + inactiveCount;
    }

    bool inactiveChainIsFinite() const noexcept
    {
        for (int s = 0; s < inactiveCount; ++s)
        {
            const Section& section = *inactiveChain[s];
            for (int c = 0; c <= section.order; ++c)
                if (!std::isfinite(section.digitalA[c]) || !std::isfinite(section.digitalB[c]))
                    return false;
        }
        return true;
    }
};

} // namespace Pyravin
