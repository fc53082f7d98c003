#pragma once

#include "pyravin_core/containers/AutoPointer.h"
#include "pyravin_core/containers/ObjectAllocator.h"
#include "pyravin_core/threads/ConcurrentObject.h"
#include "pyravin_dsp/filters/ZTransform.h"
#include "pyravin_dsp/polynomials/ComplexNumber.h"
#include "pyravin_dsp/polynomials/FixedOrderPolynomial.h"
#include "pyravin_dsp/polynomials/PolynomialRootFinder.h"
#include "pyravin_dsp/sections/TBaseFilter.h"
#include "pyravin_dsp/sections/TBilinearFilterExtended.h"
#include "pyravin_dsp/sections/TBiquadraticFilter.h"
#include "pyravin_dsp/sections/TZeroOrderFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace Pyravin
{

/** Runs a high-order analog filter H(s) = b(s)/a(s) as a cascade of first- and second-order
    digital sections built from its roots.

    The zeros and poles are found by Laguerre iteration, sorted by magnitude and paired; every pole
    group becomes one analog section scaled to unit gain, the overall gain of H(s) is shared among
    the sections in proportion to their orders (its sign on the first) and each section is
    discretised on its own by the bilinear transform. The product of the sections is H(s) up to
    rounding, while each section keeps the small coefficient range that a direct form of order 10
    cannot.

    New coefficients are published by the control side through a triple buffer and adopted by the audio
    thread at its next processing call, which refactorises there: the new cascade is built in a second
    chain of sections taken from fixed pools, inherits the signal memory of the running sections (also
    across splits of a second-order section into two first-order ones and merges of two into one) and
    either replaces the running cascade at once or, when a root magnitude has moved by at least
    rootChangeThreshold or the pairing of zeros with poles has changed, is crossfaded in over
    crossfadeLength samples. A refactorization that meets unusable numbers (the root finder giving up,
    a pole at s = 0, a degenerate memory transfer) keeps the running cascade.

    Nothing on the audio path allocates or locks: the sections, chains and coefficient buffers exist
    from construction and the refactorization works in stack arrays of Order entries. */
template <typename T, typename Filter, int Order>
class FilterFactorizerWrapper
{
    static_assert(Order >= 2, "a factorized filter has an order of at least 2");

public:
    enum RootsAssociationPolicy : int32_t
    {
        AssociateEC = 0,
        AssociateFF = 1
    };

    enum RootsSortingPolicy : int32_t
    {
        SortAscending = 0,
        SortDescending = 1
    };

    enum FilterMemoryResetPolicy : int32_t
    {
        TransferMemory = 0,
        NoTransfer = 1,
        ResetOnCrossfade = 2
    };

    enum CrossfadePolicy : int32_t
    {
        NoCrossfade = 0,
        LinearCrossfade = 1,
        CurvedCrossfade = 2
    };

    using Section = TBaseFilter<T>;
    using Complex = ComplexNumber<T>;
    using SectionPolynomial = FixedOrderPolynomial<T, 2>;

    /** Analog numerator b0..bN, then analog denominator a0..aN. */
    static constexpr int numCoefficients = 2 * (Order + 1);
    static constexpr int numFirstOrderSections = 2 * Order;
    static constexpr int numSecondOrderSections = 2 * (Order / 2);

    FilterFactorizerWrapper(AutoPointer<Filter, ObjectAllocator> filterToOwn,
                            RootsAssociationPolicy associationPolicy, RootsSortingPolicy sortingPolicy,
                            FilterMemoryResetPolicy memoryResetPolicy, CrossfadePolicy fadePolicy,
                            T rootChangeThresholdToUse, bool flagToStore)
        : filter(filterToOwn.release()), rootsAssociationPolicy(associationPolicy),
          rootsSortingPolicy(sortingPolicy), filterMemoryResetPolicy(memoryResetPolicy),
          crossfadePolicy(fadePolicy), rootChangeThreshold(rootChangeThresholdToUse), flag(flagToStore)
    {
        gainSection.digitalB[0] = T(1);

        const double rate = static_cast<double>(filter->getSampleRate());
        crossfadeLength = static_cast<int32_t>(std::ceil(rate * 10.0 / 1000.0));
        sampleRate = static_cast<float>(rate);

        std::fill(std::begin(pairing), std::end(pairing), -1);
        std::fill(std::begin(previousPairing), std::end(previousPairing), -1);

        factorize();
    }

    virtual ~FilterFactorizerWrapper() { delete filter; }

    FilterFactorizerWrapper(const FilterFactorizerWrapper&) = delete;
    FilterFactorizerWrapper& operator=(const FilterFactorizerWrapper&) = delete;

    //==============================================================================
    // Audio side

    /** One sample through the cascade; adopts newly published coefficients first. */
    T process(T x) noexcept
    {
        adoptPublishedCoefficients();

        if (!crossfading)
            return runChain(activeChain, activeCount, x);

        if (crossfadePosition == T(0))
            resetIncomingMemoryOnCrossfadeStart();

        const T incoming = runChain(activeChain, activeCount, x);
        const T outgoing = runChain(inactiveChain, inactiveCount, x);
        const T p = crossfadePosition;
        const T h = crossfadeWeight(p);
        crossfadePosition = std::min(T(1), p + crossfadeIncrement());

        const T y = outgoing * (T(1) - h) + incoming * h;
        if (crossfadePosition >= T(1))
        {
            crossfading = false;
            crossfadePosition = T(0);
        }
        return y;
    }

    /** n samples; the coefficient hand-off runs once, at the start of the block. in may equal out. */
    void process(const T* in, T* out, int n) noexcept
    {
        adoptPublishedCoefficients();

        if (crossfading)
        {
            if (crossfadePosition == T(0))
                resetIncomingMemoryOnCrossfadeStart();

            const T increment = crossfadeIncrement();
            T p = crossfadePosition;
            for (int i = 0; i < n; ++i)
            {
                const T x = in[i];
                const T incoming = runChain(activeChain, activeCount, x);
                const T outgoing = runChain(inactiveChain, inactiveCount, x);
                const T h = crossfadeWeight(p);
                p = std::min(T(1), p + increment);
                out[i] = outgoing * (T(1) - h) + incoming * h;
            }
            crossfadePosition = p;

            if (crossfadePosition >= T(1))
            {
                crossfading = false;
                crossfadePosition = T(0);
            }
            return;
        }

        if (n <= 0)
            return;

        if (activeCount == 0)
        {
            gainSection.process(in, out, n);
            return;
        }

        runActiveChainOverBlock(in, out, n, std::make_integer_sequence<int, Order + 1>{});
    }

    //==============================================================================
    // Control side

    /** Hands the filter's present analog coefficients to the audio side. One control thread at a time. */
    void publishCoefficients() noexcept
    {
        copyFilterCoefficients(coefficientSets.getSpare().values);
        coefficientSets.publish();
    }

    /** Sets one parameter of the wrapped filter and publishes the result when it changed the
        analog coefficients (exact comparison; a NaN counts as a change). */
    void setFilterParameter(int index, float value) noexcept
    {
        T before[numCoefficients];
        copyFilterCoefficients(before);

        filter->setParameter(index, value, true);

        T after[numCoefficients];
        copyFilterCoefficients(after);
        for (int i = 0; i < numCoefficients; ++i)
        {
            if (!(after[i] == before[i]))
            {
                publishCoefficients();
                return;
            }
        }
    }

    /** New sample rate for the filter; the crossfade keeps its duration and the next processing call
        rediscretises every section. Not concurrent with process. */
    void setSampleRate(float rate) noexcept
    {
        filter->setSampleRate(rate);
        crossfadeLength = static_cast<int32_t>(
            std::ceil(static_cast<double>(crossfadeLength) * 1000.0 / static_cast<double>(sampleRate) *
                      static_cast<double>(rate) / 1000.0));
        sampleRate = rate;
        publishCoefficients();
    }

    /** Clears the signal memory of the running cascade. Not concurrent with process. */
    void resetMemory() noexcept
    {
        for (int s = 0; s < activeCount; ++s)
            if (activeChain[s] != nullptr)
                activeChain[s]->resetMemory();
    }

    //==============================================================================
    // Factorization steps

    /** The initial factorization: reads the filter's coefficients into the audio side's set and builds
        the first cascade without crossfade or memory transfer. */
    void factorize() noexcept
    {
        currentCoefficients = coefficientSets.getCurrent().values;
        copyFilterCoefficients(currentCoefficients);

        if (!buildCascade(false))
        {
            // Nothing runs yet: fall back to the filter's gain at s = 0 when it is usable.
            const T gain = currentCoefficients[0] / currentCoefficients[Order + 1];
            gainSection.digitalB[0] = std::isfinite(gain) ? gain : T(0);
            activeCount = 0;
            activeChain[0] = &gainSection;
        }
    }

    /** The refactorization of the adopted coefficient set; process calls it when no crossfade runs.
        Keeps the running cascade when the new one cannot be built from finite numbers. */
    void updateFactorization() noexcept { buildCascade(true); }

    /** Pairs zeros with the first free pole group of the same shape. */
    void associatePolesAndZerosEC(const Complex* zeros, const Complex* poles, int numZeros,
                                  int numPoles) noexcept
    {
        bool zeroTaken[Order] = {};
        bool poleTaken[Order] = {};
        if (!beginAssociation(numZeros))
            return;

        const auto pair = [&](int zero, int pole) { pairUp(zero, pole, zeroTaken, poleTaken); };

        int i = 0;
        while (i < numZeros)
        {
            if (zeros[i].isReal())
            {
                if (i < numZeros - 1)
                {
                    for (int j = 0; j < numPoles; ++j)
                    {
                        if (poleTaken[j])
                            continue;
                        if (poles[j].isReal())
                        {
                            pair(i, j);
                            break;
                        }
                        if (j + 1 < numPoles && zeros[i + 1].isReal() && !zeroTaken[i + 1])
                        {
                            pair(i, j);
                            pair(i + 1, j + 1);
                            ++i;
                            break;
                        }
                    }
                }
                else
                {
                    for (int j = 0; j < numPoles; ++j)
                    {
                        if (!poleTaken[j] && poles[j].isReal())
                        {
                            pair(i, j);
                            break;
                        }
                    }
                }
            }
            else if (i + 1 < numZeros)
            {
                for (int j = 0; j + 1 < numPoles; ++j)
                {
                    if (poleTaken[j] || poleTaken[j + 1] || poles[j].isReal() != poles[j + 1].isReal())
                        continue;
                    pair(i, j);
                    pair(i + 1, j + 1);
                    ++i;
                    break;
                }
            }
            ++i;
        }

        completeAssociation(numZeros, numPoles, zeroTaken, poleTaken);
    }

    /** Pairs each zero with the first free pole, whatever its kind, and builds the section on it. */
    void associatePolesAndZerosFF(const Complex* zeros, const Complex* poles, int numZeros,
                                  int numPoles) noexcept
    {
        bool zeroTaken[Order] = {};
        bool poleTaken[Order] = {};
        if (!beginAssociation(numZeros))
            return;

        const auto pair = [&](int zero, int pole) { pairUp(zero, pole, zeroTaken, poleTaken); };
        const auto firstFree = [&](const bool* taken, int count, auto&& accept)
        {
            for (int k = 0; k < count; ++k)
                if (!taken[k] && accept(k))
                    return k;
            return -1;
        };

        for (int i = 0; i < numZeros; ++i)
        {
            if (zeroTaken[i])
                continue;

            const int j = firstFree(poleTaken, numPoles, [](int) { return true; });
            if (j < 0)
                continue;

            if (zeros[i].isReal())
            {
                if (poles[j].isReal())
                {
                    pair(i, j);
                }
                else if (j + 1 < numPoles)
                {
                    const int k =
                        firstFree(zeroTaken, numZeros, [&](int z) { return z != i && zeros[z].isReal(); });
                    if (k >= 0)
                    {
                        pair(i, j);
                        pair(k, j + 1);
                    }
                }
            }
            else if (i + 1 < numZeros)
            {
                if (!poles[j].isReal())
                {
                    if (j + 1 < numPoles)
                    {
                        pair(i, j);
                        pair(i + 1, j + 1);
                    }
                    continue;
                }

                const int k =
                    firstFree(poleTaken, numPoles, [&](int p) { return p != j && poles[p].isReal(); });
                if (k >= 0)
                {
                    pair(i, j);
                    pair(i + 1, k);
                    continue;
                }

                const int m = firstFree(poleTaken, numPoles,
                                        [&](int p) { return !poles[p].isReal() && p + 1 < numPoles; });
                if (m >= 0)
                {
                    pair(i, m);
                    pair(i + 1, m + 1);
                }
            }
        }

        completeAssociation(numZeros, numPoles, zeroTaken, poleTaken);
    }

    /** Number of sections the present pairing yields. */
    int countRequiredFilters(const Complex* zeros, const Complex* poles, int numZeros,
                             int numPoles) const noexcept
    {
        if (numPoles <= 0)
            return 0;

        int count = 0;
        if (numZeros <= 0)
        {
            for (int i = 0; i < numPoles; i += poles[i].isReal() ? 1 : 2)
                ++count;
            return count;
        }

        bool poleTaken[Order] = {};
        int i = 0;
        while (i < numPoles)
        {
            ++count;
            const int j = zeroPairedWith(i, numZeros);
            const int step = poles[i].isReal() ? 1 : 2;
            if (j < 0 || poleTaken[i])
            {
                i += step;
            }
            else if (!poles[i].isReal())
            {
                poleTaken[i] = true;
                if (i + 1 < numPoles)
                    poleTaken[i + 1] = true;
                i += 2;
            }
            else if (zeros[j].isReal())
            {
                poleTaken[i] = true;
                i += 1;
            }
            else
            {
                const int e = conjugateOf(zeros, numZeros, j);
                poleTaken[i] = true;
                if (e >= 0 && pairing[e] >= 0)
                    poleTaken[pairing[e]] = true;
                i += 2;
            }
        }
        return count;
    }

    /** Writes the analog numerator and denominator of every section in cascade order; returns their number.
     */
    int createPoleAndZeroPolynomials(SectionPolynomial* numerators, SectionPolynomial* denominators,
                                     const Complex* zeros, const Complex* poles, int numZeros,
                                     int numPoles) const noexcept
    {
        bool poleTaken[Order] = {};
        int k = 0;
        for (int i = 0; i < numPoles; ++i)
        {
            if (poleTaken[i])
                continue;

            SectionPolynomial& numerator = numerators[k];
            SectionPolynomial& denominator = denominators[k];
            const int j = zeroPairedWith(i, numZeros);
            const bool complexPole = !poles[i].isReal() && i + 1 < numPoles;

            if (complexPole)
            {
                setQuadratic(denominator, poles[i], poles[i + 1]);
                poleTaken[i] = poleTaken[i + 1] = true;
                if (j < 0)
                {
                    setOne(numerator);
                }
                else
                {
                    const int m = zeroPairedWith(i + 1, numZeros);
                    if (m >= 0)
                        setQuadratic(numerator, zeros[j], zeros[m]);
                    else
                        setLinear(numerator, zeros[j]);
                }
            }
            else
            {
                poleTaken[i] = true;
                if (j < 0)
                {
                    setOne(numerator);
                    setLinear(denominator, poles[i]);
                }
                else if (zeros[j].isReal())
                {
                    setLinear(numerator, zeros[j]);
                    setLinear(denominator, poles[i]);
                }
                else
                {
                    const int m = conjugateOf(zeros, numZeros, j);
                    const int q = m >= 0 ? pairing[m] : -1;
                    if (q >= 0 && q != i)
                    {
                        setQuadratic(numerator, zeros[j], zeros[m]);
                        setQuadratic(denominator, poles[i], poles[q]);
                        poleTaken[q] = true;
                    }
                    else
                    {
                        setLinear(numerator, zeros[j]);
                        setLinear(denominator, poles[i]);
                    }
                }
            }
            ++k;
        }
        return k;
    }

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
            const int numeratorSize = std::min(polynomialSize(numerators[t]), section->order + 1);
            const int denominatorSize = std::min(polynomialSize(denominators[t]), section->order + 1);
            for (int c = 0; c < numeratorSize; ++c)
                section->analogB[c] = numerators[t][c];
            for (int c = 0; c < denominatorSize; ++c)
                section->analogA[c] = denominators[t][c];
        }

        inactiveCount = count;
    }

    /** Scales every section to unit gain, shares the gain of H(s) among them in proportion to their
        orders (its sign on the first) and discretises them at the filter's current rate. */
    void normalizeFiltersGain(Section* const* sections, int count) noexcept
    {
        T numeratorProduct = T(1);
        T denominatorProduct = T(1);
        for (int i = 0; i < count; ++i)
        {
            Section& s = *sections[i];
            const T reciprocal = T(1) / s.getGain();
            for (int c = 0; c <= s.order; ++c)
                s.analogB[c] *= reciprocal;

            int top = s.order;
            while (top > 0 && s.analogB[top] == T(0))
                --top;
            numeratorProduct *= s.analogB[top];
            denominatorProduct *= s.analogA[s.order];
        }

        int denominatorDegree = 0;
        const T numeratorTop = numeratorPolynomial[leadingIndex(numeratorPolynomial)];
        denominatorDegree = leadingIndex(denominatorPolynomial);
        const T denominatorTop = denominatorPolynomial[denominatorDegree];

        const T k = (numeratorTop / numeratorProduct) / (denominatorTop / denominatorProduct);
        if (count <= 0)
            return;

        const double base =
            std::pow(std::abs(static_cast<double>(k)), 1.0 / static_cast<double>(denominatorDegree));
        for (int i = 0; i < count; ++i)
        {
            Section& s = *sections[i];
            T v = static_cast<T>(std::pow(base, static_cast<double>(s.order)));
            if (i == 0 && k < T(0))
                v = -v;
            for (int c = 0; c <= s.order; ++c)
                s.analogB[c] *= v;
            ZTransform<BilinearTransform>::transform(filter->getSampleRate(), s.analogA, s.analogB,
                                                     s.digitalA, s.digitalB, s.order);
        }
    }

    /** Hands the signal memory of the running sections to the sections of the new cascade, also where a
        second-order section splits into two first-order ones or two merge into one. Returns false,
        leaving the new sections unusable, when a split cannot be solved for the intermediate signal. */
    bool transferMemory() noexcept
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

    //==============================================================================
    // Fields

    /** The wrapped filter, owned: the source of analog coefficients and of the sample rate. */
    Filter* filter;

    TZeroOrderFilter<T> gainSection;
    TBilinearFilterExtended<T> firstOrderSections[numFirstOrderSections];
    TBiquadraticFilter<T> secondOrderSections[numSecondOrderSections];

    int32_t activeCount = 0;
    int32_t inactiveCount = 0;
    Section* activeChain[Order] = {};
    Section* inactiveChain[Order] = {};

    /** Working copies of b(s) and a(s); after root finding only their degree and leading coefficient
        are meaningful. */
    FixedOrderPolynomial<T, Order> numeratorPolynomial;
    FixedOrderPolynomial<T, Order> denominatorPolynomial;

    /** For each sorted zero the index of its sorted pole, -1 for none; and the table before the latest
        association. */
    int32_t pairing[Order];
    int32_t previousPairing[Order];

    /** |root| of each sorted zero and pole at the latest factorization; 0 where no root was found yet. */
    T zeroMagnitudes[Order] = {};
    T poleMagnitudes[Order] = {};

    bool crossfading = false;

    RootsAssociationPolicy rootsAssociationPolicy;
    RootsSortingPolicy rootsSortingPolicy;
    FilterMemoryResetPolicy filterMemoryResetPolicy;
    CrossfadePolicy crossfadePolicy;

    int32_t crossfadeLength;
    float sampleRate;
    T rootChangeThreshold;
    T crossfadePosition = T(0);
    bool flag;

    /** One complete set of analog coefficients: the numerator b0..bN, then the denominator a0..aN. */
    struct CoefficientSet
    {
        T values[numCoefficients] = {};
    };

    /** Sets published by the control side and adopted whole by the audio side, only the latest of them. */
    ConcurrentObject<CoefficientSet> coefficientSets;

    /** The set the active cascade was built from; audio side only. */
    T* currentCoefficients = nullptr;

private:
    //==============================================================================
    void adoptPublishedCoefficients() noexcept
    {
        if (crossfading || !coefficientSets.hasNewState())
            return;

        currentCoefficients = coefficientSets.acquire().values;
        updateFactorization();
    }

    void copyFilterCoefficients(T* destination) const noexcept
    {
        for (int i = 0; i <= Order; ++i)
        {
            destination[i] = filter->analogB[i];
            destination[Order + 1 + i] = filter->analogA[i];
        }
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

    /** A chain of Count sections over a block, sample by sample through all sections. Each section
        computes the recurrence of its own process (first or second order, direct form I), but with the
        sections of one sample in one unrolled loop and their memories in registers, the processor
        overlaps the feedback of neighbouring sections instead of waiting on one section at a time.
        Kept out of line: inlined side by side for every count, the loops lose their registers. */
    template <int Count>
    [[gnu::noinline]] void runChainOverBlock(const T* in, T* out, int n) noexcept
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

    T crossfadeIncrement() const noexcept
    {
        return T(1) / static_cast<T>(std::max<int32_t>(1, crossfadeLength));
    }

    T crossfadeWeight(T p) const noexcept
    {
        return crossfadePolicy == CurvedCrossfade ? p / (T(9) - T(8) * p) : p;
    }

    void resetIncomingMemoryOnCrossfadeStart() noexcept
    {
        if (filterMemoryResetPolicy == ResetOnCrossfade && activeCount > 0)
            for (int s = 0; s < activeCount; ++s)
                activeChain[s]->resetMemory();
    }

    //==============================================================================
    /** Steps shared by the initial factorization and the refactorization. On failure every field but
        the inactive chain's sections is as it was, and false is returned. */
    bool buildCascade(bool isRefactorization) noexcept
    {
        for (int i = 0; i <= Order; ++i)
        {
            numeratorPolynomial[i] = currentCoefficients[i];
            denominatorPolynomial[i] = currentCoefficients[Order + 1 + i];
        }
        const int numZeros = leadingIndex(numeratorPolynomial);
        const int numPoles = leadingIndex(denominatorPolynomial);
        if (numZeros > numPoles)
            return false;

        Complex sortedZeros[Order] = {};
        Complex sortedPoles[Order] = {};
        if (!findSortedRoots(numeratorPolynomial, numZeros, sortedZeros) ||
            !findSortedRoots(denominatorPolynomial, numPoles, sortedPoles))
            return false;

        // Kept to undo the stores below when the new cascade turns out unusable.
        T savedZeroMagnitudes[Order], savedPoleMagnitudes[Order];
        int32_t savedPairing[Order], savedPreviousPairing[Order];
        std::copy(std::begin(zeroMagnitudes), std::end(zeroMagnitudes), savedZeroMagnitudes);
        std::copy(std::begin(poleMagnitudes), std::end(poleMagnitudes), savedPoleMagnitudes);
        std::copy(std::begin(pairing), std::end(pairing), savedPairing);
        std::copy(std::begin(previousPairing), std::end(previousPairing), savedPreviousPairing);

        const bool zerosMoved = updateMagnitudes(sortedZeros, numZeros, zeroMagnitudes);
        const bool polesMoved = updateMagnitudes(sortedPoles, numPoles, poleMagnitudes);

        if (rootsAssociationPolicy == AssociateFF)
            associatePolesAndZerosFF(sortedZeros, sortedPoles, numZeros, numPoles);
        else if (rootsAssociationPolicy == AssociateEC)
            associatePolesAndZerosEC(sortedZeros, sortedPoles, numZeros, numPoles);

        bool startCrossfade = false;
        if (isRefactorization && crossfadePolicy != NoCrossfade)
            startCrossfade = zerosMoved || polesMoved ||
                             !std::equal(std::begin(pairing), std::end(pairing), std::begin(previousPairing));

        const int count = countRequiredFilters(sortedZeros, sortedPoles, numZeros, numPoles);
        SectionPolynomial numerators[Order];
        SectionPolynomial denominators[Order];
        const int built = createPoleAndZeroPolynomials(numerators, denominators, sortedZeros, sortedPoles,
                                                       numZeros, numPoles);

        bool usable = count == built;
        if (usable)
        {
            updateInactiveFilters(numerators, denominators, count);
            usable = inactiveChainIsComplete();
        }
        if (usable)
        {
            normalizeFiltersGain(inactiveChain, inactiveCount);
            usable = inactiveChainIsFinite();
        }
        if (usable && isRefactorization && filterMemoryResetPolicy != NoTransfer)
            usable = transferMemory();

        T gain = T(1);
        if (usable && count == 0)
        {
            gain = currentCoefficients[0] / currentCoefficients[Order + 1];
            usable = std::isfinite(gain);
        }

        if (!usable)
        {
            std::copy(std::begin(savedZeroMagnitudes), std::end(savedZeroMagnitudes), zeroMagnitudes);
            std::copy(std::begin(savedPoleMagnitudes), std::end(savedPoleMagnitudes), poleMagnitudes);
            std::copy(std::begin(savedPairing), std::end(savedPairing), pairing);
            std::copy(std::begin(savedPreviousPairing), std::end(savedPreviousPairing), previousPairing);
            std::fill(std::begin(inactiveChain), std::end(inactiveChain), nullptr);
            inactiveCount = 0;
            return false;
        }

        std::swap(activeChain, inactiveChain);
        std::swap(activeCount, inactiveCount);
        if (activeCount == 0)
        {
            gainSection.digitalB[0] = gain;
            activeChain[0] = &gainSection;
        }

        crossfading = startCrossfade;
        return true;
    }

    /** Roots of the first degree + 1 coefficients of a copy, sorted by the sorting policy. False when the
        root finder gives up or a root is not finite. */
    bool findSortedRoots(FixedOrderPolynomial<T, Order>& polynomial, int degree, Complex* sorted) noexcept
    {
        if (degree < 1)
            return true;

        Complex roots[Order] = {};
        if (PolynomialRootFinder::findroot(polynomial.getCoefficients(), roots, degree) != degree)
            return false;

        for (int i = 0; i < degree; ++i)
        {
            if (!std::isfinite(roots[i].re) || !std::isfinite(roots[i].im))
                return false;
            sorted[i] = roots[i];
        }

        if (degree < 2 || (rootsSortingPolicy != SortAscending && rootsSortingPolicy != SortDescending))
            return true;

        const bool ascending = rootsSortingPolicy == SortAscending;
        for (bool swapped = true; swapped;)
        {
            swapped = false;
            for (int i = 0; i + 1 < degree; ++i)
            {
                const T earlier = magnitudeOf(sorted[i]);
                const T later = magnitudeOf(sorted[i + 1]);
                if (ascending ? earlier > later : later > earlier)
                {
                    std::swap(sorted[i], sorted[i + 1]);
                    swapped = true;
                }
            }
        }
        return true;
    }

    /** Stores the magnitudes of the sorted roots; true when one moved by at least the threshold. */
    bool updateMagnitudes(const Complex* roots, int count, T* magnitudes) const noexcept
    {
        T largestChange = T(0);
        for (int i = 0; i < count; ++i)
        {
            const T m = magnitudeOf(roots[i]);
            const T change = std::abs(magnitudes[i] - m);
            magnitudes[i] = m;
            if (change > largestChange)
                largestChange = change;
        }
        return largestChange >= rootChangeThreshold;
    }

    /** Common start of both associations: keeps the previous table and clears the entries of absent
        zeros. False when there is no zero to pair. */
    bool beginAssociation(int numZeros) noexcept
    {
        std::copy(std::begin(pairing), std::end(pairing), previousPairing);
        for (int i = std::max(numZeros, 0); i < Order; ++i)
            pairing[i] = -1;
        return numZeros > 0;
    }

    /** Pairs a zero with a pole and marks both as taken. */
    void pairUp(int zero, int pole, bool* zeroTaken, bool* poleTaken) noexcept
    {
        pairing[zero] = pole;
        zeroTaken[zero] = true;
        poleTaken[pole] = true;
    }

    /** Pairs every zero left free with the first free pole of any kind. */
    void completeAssociation(int numZeros, int numPoles, bool* zeroTaken, bool* poleTaken) noexcept
    {
        if (numPoles <= 0)
            return;
        for (int k = 0; k < numZeros; ++k)
        {
            if (zeroTaken[k])
                continue;
            for (int j = 0; j < numPoles; ++j)
            {
                if (!poleTaken[j])
                {
                    pairUp(k, j, zeroTaken, poleTaken);
                    break;
                }
            }
        }
    }

    int zeroPairedWith(int pole, int numZeros) const noexcept
    {
        for (int j = 0; j < numZeros; ++j)
            if (pairing[j] == pole)
                return j;
        return -1;
    }

    /** The last zero that is the exact complex conjugate of zero j, -1 for none. */
    static int conjugateOf(const Complex* zeros, int numZeros, int j) noexcept
    {
        for (int m = numZeros - 1; m >= 0; --m)
            if (zeros[m].re == zeros[j].re && zeros[m].im != T(0) && zeros[m].im == -zeros[j].im)
                return m;
        return -1;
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

    static T magnitudeOf(const Complex& r) noexcept
    {
        return std::sqrt(r.re * r.re + r.im * r.im);
    }

    template <int N>
    static int leadingIndex(const FixedOrderPolynomial<T, N>& polynomial) noexcept
    {
        int index = N;
        while (index > 0 && polynomial[index] == T(0))
            --index;
        return index;
    }

    static int polynomialSize(const SectionPolynomial& polynomial) noexcept
    {
        return polynomial[2] != T(0) ? 3 : (polynomial[1] != T(0) ? 2 : 1);
    }

    static void setOne(SectionPolynomial& polynomial) noexcept
    {
        polynomial[0] = T(1);
        polynomial[1] = polynomial[2] = T(0);
    }

    static void setLinear(SectionPolynomial& polynomial, const Complex& r) noexcept
    {
        polynomial[0] = -r.re;
        polynomial[1] = T(1);
        polynomial[2] = T(0);
    }

    static void setQuadratic(SectionPolynomial& polynomial, const Complex& r1, const Complex& r2) noexcept
    {
        polynomial[0] = r1.re * r2.re - r1.im * r2.im;
        polynomial[1] = -(r1.re + r2.re);
        polynomial[2] = T(1);
    }
};

} // namespace Pyravin
