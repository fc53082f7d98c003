#pragma once

#include "pyravin_core/containers/AutoPointer.h"
#include "pyravin_core/containers/ObjectAllocator.h"
#include "pyravin_dsp/factorizer/FactorizerCoefficientHandOver.h"
#include "pyravin_dsp/factorizer/FactorizerCrossfade.h"
#include "pyravin_dsp/factorizer/FactorizerMemoryTransfer.h"
#include "pyravin_dsp/factorizer/FactorizerPolicies.h"
#include "pyravin_dsp/factorizer/FactorizerRootPairing.h"
#include "pyravin_dsp/factorizer/FactorizerRoots.h"
#include "pyravin_dsp/factorizer/FactorizerSectionChain.h"
#include "pyravin_dsp/factorizer/FactorizerSectionDesign.h"
#include "pyravin_dsp/polynomials/ComplexNumber.h"
#include "pyravin_dsp/polynomials/FixedOrderPolynomial.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>

namespace Pyravin
{

/** Runs a high-order analog filter H(s) = b(s)/a(s) as a cascade of first- and second-order
    digital sections built from its roots.

    The zeros and poles are found by Laguerre iteration and sorted by magnitude (FactorizerRoots),
    paired (FactorizerRootPairing), every pole group becomes one analog section whose gains are
    normalised and which is discretised by the bilinear transform (FactorizerSectionDesign). The product
    of the sections is H(s) up to rounding, while each section keeps the small coefficient range that a
    direct form of order 10 cannot.

    New coefficients are published by the control side (FactorizerCoefficientHandOver) and adopted by the
    audio thread at its next processing call, which refactorises there: the new cascade is built in a
    second chain of sections taken from fixed pools (FactorizerSectionChain), inherits the signal memory
    of the running sections (FactorizerMemoryTransfer) and either replaces the running cascade at once
    or, when a root magnitude has moved by at least rootChangeThreshold or the pairing of zeros with
    poles has changed, is crossfaded in over crossfadeLength samples (FactorizerCrossfade). A
    refactorization that meets unusable numbers (the root finder giving up, a pole at s = 0, a
    degenerate memory transfer) keeps the running cascade.

    Nothing on the audio path allocates or locks: the sections, chains and coefficient buffers exist
    from construction and the refactorization works in stack arrays of Order entries. */
template <typename T, typename Filter, int Order>
class FilterFactorizerWrapper : public FactorizerPolicies,
                                public FactorizerSectionChain<T, Order>,
                                public FactorizerRootPairing<T, Order>,
                                public FactorizerCrossfade<T>,
                                public FactorizerCoefficientHandOver<T, 2 * (Order + 1)>
{
    static_assert(Order >= 2, "a factorized filter has an order of at least 2");

    using Chain = FactorizerSectionChain<T, Order>;
    using Pairing = FactorizerRootPairing<T, Order>;
    using Crossfade = FactorizerCrossfade<T>;
    using HandOver = FactorizerCoefficientHandOver<T, 2 * (Order + 1)>;
    using Roots = FactorizerRoots<T, Order>;

public:
    using Section = TBaseFilter<T>;
    using Complex = ComplexNumber<T>;
    using SectionPolynomial = FixedOrderPolynomial<T, 2>;

    /** Analog numerator b0..bN, then analog denominator a0..aN. */
    static constexpr int numCoefficients = 2 * (Order + 1);
    using Chain::numFirstOrderSections;
    using Chain::numSecondOrderSections;

    using Chain::activeChain;
    using Chain::activeCount;
    using Chain::gainSection;
    using Chain::inactiveChain;
    using Chain::inactiveCount;
    using Crossfade::crossfadeLength;
    using Crossfade::crossfadePolicy;
    using Crossfade::crossfadePosition;
    using Crossfade::crossfading;
    using HandOver::coefficientSets;
    using HandOver::currentCoefficients;
    using Pairing::pairing;
    using Pairing::previousPairing;

    FilterFactorizerWrapper(AutoPointer<Filter, ObjectAllocator> filterToOwn,
                            RootsAssociationPolicy associationPolicy, RootsSortingPolicy sortingPolicy,
                            FilterMemoryResetPolicy memoryResetPolicy, CrossfadePolicy fadePolicy,
                            T rootChangeThresholdToUse, bool flagToStore)
        : Crossfade(fadePolicy), filter(filterToOwn.release()), rootsAssociationPolicy(associationPolicy),
          rootsSortingPolicy(sortingPolicy), filterMemoryResetPolicy(memoryResetPolicy),
          rootChangeThreshold(rootChangeThresholdToUse), flag(flagToStore)
    {
        const double rate = static_cast<double>(filter->getSampleRate());
        crossfadeLength = static_cast<int32_t>(std::ceil(rate * 10.0 / 1000.0));
        sampleRate = static_cast<float>(rate);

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
            return this->runChain(activeChain, activeCount, x);

        if (crossfadePosition == T(0))
            resetIncomingMemoryOnCrossfadeStart();

        const T incoming = this->runChain(activeChain, activeCount, x);
        const T outgoing = this->runChain(inactiveChain, inactiveCount, x);
        const T p = crossfadePosition;
        const T h = this->crossfadeWeight(p);
        crossfadePosition = std::min(T(1), p + this->crossfadeIncrement());

        const T y = outgoing * (T(1) - h) + incoming * h;
        this->finishCrossfadeWhenComplete();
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

            const T increment = this->crossfadeIncrement();
            T p = crossfadePosition;
            for (int i = 0; i < n; ++i)
            {
                const T x = in[i];
                const T incoming = this->runChain(activeChain, activeCount, x);
                const T outgoing = this->runChain(inactiveChain, inactiveCount, x);
                const T h = this->crossfadeWeight(p);
                p = std::min(T(1), p + increment);
                out[i] = outgoing * (T(1) - h) + incoming * h;
            }
            crossfadePosition = p;
            this->finishCrossfadeWhenComplete();
            return;
        }

        if (n <= 0)
            return;

        if (activeCount == 0)
        {
            gainSection.process(in, out, n);
            return;
        }

        this->runActiveChainOverBlock(in, out, n, std::make_integer_sequence<int, Order + 1>{});
    }

    /** The start of a block as process begins it: adopts newly published coefficients. True when the
        block then runs the running cascade alone, no crossfade and at least one section, so that a
        caller may run its sections itself (loadLanes, storeLanes) in place of process. */
    bool beginSteadyBlock() noexcept
    {
        adoptPublishedCoefficients();
        return !crossfading && activeCount > 0;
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

    /** |root| of pole i at the latest factorization, in sorted order. */
    T getPoleMagnitude(int i) const noexcept { return poleMagnitudes[i]; }

private:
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

    /** Scales the sections to unit gain, shares the gain of H(s) among them and discretises them at the
        filter's current rate. */
    void normalizeFiltersGain(Section* const* sections, int count) noexcept
    {
        const int denominatorDegree = Roots::leadingIndex(denominatorPolynomial);
        FactorizerSectionDesign<T>::normalizeFiltersGain(
            sections, count, numeratorPolynomial[Roots::leadingIndex(numeratorPolynomial)],
            denominatorPolynomial[denominatorDegree], denominatorDegree, filter->getSampleRate());
    }

public:
    /** Hands the running sections' memory to the new cascade; false when a split cannot be solved. */
    bool transferMemory() noexcept
    {
        return FactorizerMemoryTransfer<T, Order>::transfer(activeChain, activeCount, inactiveChain,
                                                            inactiveCount);
    }

    //==============================================================================
    // Fields

    /** The wrapped filter, owned: the source of analog coefficients and of the sample rate. */
    Filter* filter;

private:
    /** Working copies of b(s) and a(s); after root finding only their degree and leading coefficient
        are meaningful. */
    FixedOrderPolynomial<T, Order> numeratorPolynomial;
    FixedOrderPolynomial<T, Order> denominatorPolynomial;

    /** |root| of each sorted zero and pole at the latest factorization; 0 where no root was found yet. */
    T zeroMagnitudes[Order] = {};
    T poleMagnitudes[Order] = {};

public:
    RootsAssociationPolicy rootsAssociationPolicy;
    RootsSortingPolicy rootsSortingPolicy;
    FilterMemoryResetPolicy filterMemoryResetPolicy;

    float sampleRate;
    T rootChangeThreshold;

private:
    bool flag;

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

    void resetIncomingMemoryOnCrossfadeStart() noexcept
    {
        if (filterMemoryResetPolicy == ResetOnCrossfade && activeCount > 0)
            for (int s = 0; s < activeCount; ++s)
                activeChain[s]->resetMemory();
    }

    /** Steps shared by the initial factorization and the refactorization. On failure every field but
        the inactive chain's sections is as it was, and false is returned. */
    bool buildCascade(bool isRefactorization) noexcept
    {
        for (int i = 0; i <= Order; ++i)
        {
            numeratorPolynomial[i] = currentCoefficients[i];
            denominatorPolynomial[i] = currentCoefficients[Order + 1 + i];
        }
        const int numZeros = Roots::leadingIndex(numeratorPolynomial);
        const int numPoles = Roots::leadingIndex(denominatorPolynomial);
        if (numZeros > numPoles)
            return false;

        Complex sortedZeros[Order] = {};
        Complex sortedPoles[Order] = {};
        if (!Roots::findSortedRoots(numeratorPolynomial, numZeros, sortedZeros, rootsSortingPolicy) ||
            !Roots::findSortedRoots(denominatorPolynomial, numPoles, sortedPoles, rootsSortingPolicy))
            return false;

        // Kept to undo the stores below when the new cascade turns out unusable.
        T savedZeroMagnitudes[Order], savedPoleMagnitudes[Order];
        int32_t savedPairing[Order], savedPreviousPairing[Order];
        std::copy(std::begin(zeroMagnitudes), std::end(zeroMagnitudes), savedZeroMagnitudes);
        std::copy(std::begin(poleMagnitudes), std::end(poleMagnitudes), savedPoleMagnitudes);
        std::copy(std::begin(pairing), std::end(pairing), savedPairing);
        std::copy(std::begin(previousPairing), std::end(previousPairing), savedPreviousPairing);

        const bool zerosMoved =
            Roots::updateMagnitudes(sortedZeros, numZeros, zeroMagnitudes, rootChangeThreshold);
        const bool polesMoved =
            Roots::updateMagnitudes(sortedPoles, numPoles, poleMagnitudes, rootChangeThreshold);

        if (rootsAssociationPolicy == AssociateFF)
            this->associatePolesAndZerosFF(sortedZeros, sortedPoles, numZeros, numPoles);
        else if (rootsAssociationPolicy == AssociateEC)
            this->associatePolesAndZerosEC(sortedZeros, sortedPoles, numZeros, numPoles);

        bool startCrossfade = false;
        if (isRefactorization && crossfadePolicy != NoCrossfade)
            startCrossfade = zerosMoved || polesMoved || this->pairingChanged();

        const int count = this->countRequiredFilters(sortedZeros, sortedPoles, numZeros, numPoles);
        SectionPolynomial numerators[Order];
        SectionPolynomial denominators[Order];
        const int built = this->createPoleAndZeroPolynomials(numerators, denominators, sortedZeros,
                                                             sortedPoles, numZeros, numPoles);

        bool usable = count == built;
        if (usable)
        {
            this->updateInactiveFilters(numerators, denominators, count);
            usable = this->inactiveChainIsComplete();
        }
        if (usable)
        {
            normalizeFiltersGain(inactiveChain, inactiveCount);
            usable = this->inactiveChainIsFinite();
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
};

} // namespace Pyravin
