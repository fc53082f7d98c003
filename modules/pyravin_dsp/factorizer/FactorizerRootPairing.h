/*
 * Decides which zeros and poles of a filter share a section, then writes each group as a numerator
 * and denominator of order two at most. An association fills the pairing table, which maps a
 * zero's index to a pole's index; the counting and polynomial methods only read it, so they rely
 * on being given the same root arrays and counts afterwards. They use the table in reverse, from
 * pole to zero, and walk the poles in order, so the sections follow the order of the poles. The
 * two roots of a conjugate pair are expected side by side, at i and i + 1.
 */
#pragma once

#include "pyravin_dsp/factorizer/FactorizerSectionPolynomials.h"
#include "pyravin_dsp/polynomials/ComplexNumber.h"
#include "pyravin_dsp/polynomials/FixedOrderPolynomial.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace Pyravin
{

/** The pairing of a factorized filter's sorted zeros with its sorted poles, and the section polynomials
    that the pairing yields. Either association (EC: by shape, FF: first free pole) first keeps the
    previous table, so a change of pairing can be detected, then writes the new one. */
template <typename T, int Order>
class FactorizerRootPairing : protected FactorizerSectionPolynomials<T>
{
public:
    using Complex = ComplexNumber<T>;
    using SectionPolynomial = FixedOrderPolynomial<T, 2>;

    // Both tables start out equal, so pairingChanged is false until an association has paired
    // something.
    FactorizerRootPairing() noexcept
    {
        std::fill(std::begin(pairing), std::end(pairing), -1);
        std::fill(std::begin(previousPairing), std::end(previousPairing), -1);
    }

    /** Pairs zeros with the first free pole group of the same shape. */
    void associatePolesAndZerosEC(const Complex* zeros, const Complex* poles, int numZeros,
                                  int numPoles) noexcept
    {
        // The marks last for one call and are indexed by root, so neither count may exceed Order.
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
                // A real zero with a successor may fill a complex pole pair together with it; the
                // last zero has no such partner and can only look for a real pole.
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
                        // Two real zeros in a row may share a conjugate pole pair: with zeros -1
                        // and -2 and poles -1 ± 2i, zero 0 takes pole 0 and zero 1 takes pole 1,
                        // giving one second-order section. If the next zero is complex, the search
                        // moves on to a real pole.
                        if (j + 1 < numPoles && zeros[i + 1].isReal() && !zeroTaken[i + 1])
                        {
                            pair(i, j);
                            pair(i + 1, j + 1);
                            // Together with the increment at the end of the loop this steps past
                            // zero i + 1, which has just been paired.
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
                    // A complex zero pair needs two free neighbouring poles of one kind, both
                    // complex or both real. Two real poles with another root between them do not
                    // qualify here.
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

        // Zeros that found no matching shape are still free here and now take whatever pole is
        // left.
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
            // A real zero may already have been used as the partner of an earlier one, so the walk
            // has to skip it.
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
                    // Each pole of a complex pair needs a zero, so a second free real zero is
                    // sought over the whole range, not just next door. With zeros real, complex
                    // pair, real and a complex pair as poles 0 and 1, zeros 0 and 3 take those
                    // poles. Without a partner, zero i is left to completeAssociation.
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

                // The second real pole may lie anywhere in the order; the polynomials find it
                // again through the table, so the two need not be neighbours.
                const int k =
                    firstFree(poleTaken, numPoles, [&](int p) { return p != j && poles[p].isReal(); });
                if (k >= 0)
                {
                    pair(i, j);
                    pair(i + 1, k);
                    continue;
                }

                // Pole j is the only free real pole here, so the zero pair goes to the first free
                // complex pole pair instead and j stays free for a later zero.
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
            // Without zeros the poles alone decide: one real pole and one complex pair give two
            // sections.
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
                // Two real poles carrying a conjugate zero pair form one section, so the other
                // zero's pole is marked as well.
                const int e = conjugateOf(zeros, numZeros, j);
                poleTaken[i] = true;
                if (e >= 0 && pairing[e] >= 0)
                    poleTaken[pairing[e]] = true;
                // The step of two assumes the partner is the next pole. If it is not, the marked
                // partner is counted in place of the pole stepped over: with three real poles and
                // the zero pair on poles 0 and 2, pole 0 counts one, pole 1 is passed, pole 2
                // counts one, total two.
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
            // This pole already belongs to a section opened by an earlier pole.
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
                    // The numerator's degree follows the zeros found: two give a quadratic, one a
                    // linear factor over the same quadratic denominator.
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
                    // A complex zero on a real pole leads through its conjugate to the second real
                    // pole q; both poles then go into one quadratic denominator.
                    const int m = conjugateOf(zeros, numZeros, j);
                    const int q = m >= 0 ? pairing[m] : -1;
                    if (q >= 0 && q != i)
                    {
                        setQuadratic(numerator, zeros[j], zeros[m]);
                        setQuadratic(denominator, poles[i], poles[q]);
                        // Without this mark the walk would reach q later and write its pole a
                        // second time.
                        poleTaken[q] = true;
                    }
                    else
                    {
                        setLinear(numerator, zeros[j]);
                        setLinear(denominator, poles[i]);
                    }
                }
            }
            // k falls behind i whenever a section takes two poles, so the sections are stored
            // without gaps; both output arrays need room for up to numPoles entries.
            ++k;
        }
        return k;
    }

    /** For each sorted zero the index of its sorted pole, -1 for none; and the table before the latest
        association. */
    int32_t pairing[Order];
    int32_t previousPairing[Order];

    /** True when the latest association changed the table. */
    bool pairingChanged() const noexcept
    {
        // All Order entries are compared, which works because entries beyond the zero count are
        // held at -1. A lost zero therefore shows up as a change too.
        return !std::equal(std::begin(pairing), std::end(pairing), std::begin(previousPairing));
    }

private:
    using FactorizerSectionPolynomials<T>::setOne;
    using FactorizerSectionPolynomials<T>::setLinear;
    using FactorizerSectionPolynomials<T>::setQuadratic;

    /** Common start of both associations: keeps the previous table and clears the entries of absent
        zeros. False when there is no zero to pair. */
    bool beginAssociation(int numZeros) noexcept
    {
        // The copy has to come before any entry is written, and before the early return, so that
        // an association without zeros also moves the tables on.
        std::copy(std::begin(pairing), std::end(pairing), previousPairing);
        // A negative count is treated as zero, which keeps the index inside the table.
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
            // Poles are only ever marked, never released, so each goes to one zero at most; once
            // they run out, the remaining zeros find nothing.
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

    // Reverse lookup in the table: the lowest zero index that points at this pole, or -1.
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
        // The comparison is exact, so roots differing in the last bit are not conjugates here.
        // Requiring a non-zero imaginary part keeps a real zero from matching itself, since 0
        // equals -0.
        for (int m = numZeros - 1; m >= 0; --m)
            if (zeros[m].re == zeros[j].re && zeros[m].im != T(0) && zeros[m].im == -zeros[j].im)
                return m;
        return -1;
    }
};

} // namespace Pyravin
