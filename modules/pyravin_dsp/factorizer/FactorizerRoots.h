#pragma once

#include "pyravin_dsp/factorizer/FactorizerPolicies.h"
#include "pyravin_dsp/polynomials/ComplexNumber.h"
#include "pyravin_dsp/polynomials/FixedOrderPolynomial.h"
#include "pyravin_dsp/polynomials/PolynomialRootFinder.h"

#include <cmath>
#include <utility>

namespace Pyravin
{

/** Roots of the analog polynomials of a factorized filter: found by Laguerre iteration, sorted by
    magnitude, and their movement between two factorizations measured. Works in stack arrays of Order
    entries; nothing allocates. */
template <typename T, int Order>
struct FactorizerRoots
{
    using Complex = ComplexNumber<T>;

    /** Roots of the first degree + 1 coefficients of a copy, sorted by the sorting policy. False when the
        root finder gives up or a root is not finite. */
    static bool findSortedRoots(FixedOrderPolynomial<T, Order>& polynomial, int degree, Complex* sorted,
                                FactorizerPolicies::RootsSortingPolicy sortingPolicy) noexcept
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

        if (degree < 2 || (sortingPolicy != FactorizerPolicies::SortAscending &&
                           sortingPolicy != FactorizerPolicies::SortDescending))
            return true;

        const bool ascending = sortingPolicy == FactorizerPolicies::SortAscending;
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
    static bool updateMagnitudes(const Complex* roots, int count, T* magnitudes, T threshold) noexcept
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
        return largestChange >= threshold;
    }

    static T magnitudeOf(const Complex& r) noexcept { return std::sqrt(r.re * r.re + r.im * r.im); }

    /** Degree of a polynomial: the index of its highest non-zero coefficient (0 for a constant). */
    template <int N>
    static int leadingIndex(const FixedOrderPolynomial<T, N>& polynomial) noexcept
    {
        int index = N;
        while (index > 0 && polynomial[index] == T(0))
            --index;
        return index;
    }
};

} // namespace Pyravin
