#pragma once

#include "pyravin_dsp/filters/ZTransform.h"
#include "pyravin_dsp/sections/TBaseFilter.h"

#include <cmath>

namespace Pyravin
{

/** Gains and discretisation of the sections of a factorized filter H(s) = b(s)/a(s). Each section is
    scaled to unit gain; the gain of H(s) is then shared among the sections in proportion to their
    orders (its sign on the first), so no section carries a coefficient range the others do not, and
    each section is discretised on its own by the bilinear transform. */
template <typename T>
struct FactorizerSectionDesign
{
    using Section = TBaseFilter<T>;

    /** numeratorTop and denominatorTop are the leading coefficients of b(s) and a(s), denominatorDegree
        the degree of a(s). */
    static void normalizeFiltersGain(Section* const* sections, int count, T numeratorTop, T denominatorTop,
                                     int denominatorDegree, float sampleRate) noexcept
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
            ZTransform<BilinearTransform>::transform(sampleRate, s.analogA, s.analogB, s.digitalA, s.digitalB,
                                                     s.order);
        }
    }
};

} // namespace Pyravin
