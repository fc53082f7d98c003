#pragma once

#include "pyravin_core/text/String.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace Pyravin
{

/** Analog and digital coefficients of one section of a factorised filter.

    analogA/analogB: denominator and numerator in ascending powers of s; digitalA/digitalB: the
    same in powers of z^-1, written by the owner after its bilinear transform. All zero at
    construction; a negative order holds no arrays. */
template <typename T>
class TFilterCoefficients
{
public:
    explicit TFilterCoefficients(int sectionOrder) : order(sectionOrder)
    {
        if (order >= 0)
        {
            const auto n = static_cast<size_t>(order) + 1;
            analogA = new T[n]();
            analogB = new T[n]();
            digitalA = new T[n]();
            digitalB = new T[n]();
        }
    }

    TFilterCoefficients(const TFilterCoefficients&) = delete;
    TFilterCoefficients& operator=(const TFilterCoefficients&) = delete;

    virtual void resetCoefficients() noexcept
    {
        if (order < 0)
            return;
        std::fill_n(analogA, order + 1, T(0));
        std::fill_n(analogB, order + 1, T(0));
        std::fill_n(digitalA, order + 1, T(0));
        std::fill_n(digitalB, order + 1, T(0));
    }

    /** The digital transfer function as text (numerator, bar, denominator), for diagnostics. */
    virtual String toStringZeta() const
    {
        return format("Digital Filter TF = ", digitalB, digitalA, "*z^-", "*z^-", String::empty);
    }

    virtual String toStringLaplace() const { return toStringLaplace(String::empty); }

    virtual ~TFilterCoefficients()
    {
        delete[] analogA;
        delete[] analogB;
        delete[] digitalA;
        delete[] digitalB;
    }

    /** The analog transfer function as text; a non-empty gainText is appended to the bar. */
    virtual String toStringLaplace(const String& gainText) const
    {
        return format("Analog Filter TF = ", analogB, analogA, "*s", "*s^", gainText);
    }

    int order;
    T* analogA = nullptr;
    T* analogB = nullptr;
    T* digitalA = nullptr;
    T* digitalB = nullptr;

private:
    /** "c0 + c1<first>1 + c2<higher>2 ...": the power is written from the second power on, and
        for the first power only when firstPowerSuffix is followed by a number (digital form). */
    String terms(const T* coefficients, const char* firstPowerSuffix, const char* higherPowerSuffix) const
    {
        const bool digital = std::string(firstPowerSuffix) == higherPowerSuffix;
        String text = String::empty;
        for (int k = 0; k <= order; ++k)
        {
            text = text + String::valueOf(coefficients[k], "%f");
            if (k == 1 && !digital)
                text = text + firstPowerSuffix;
            else if (k >= 1)
                text = text + higherPowerSuffix + String::valueOf(k, "%d");
            if (k < order)
                text = text + " + ";
        }
        return text;
    }

    String format(const char* prefix, const T* numerator, const T* denominator, const char* firstPowerSuffix,
                  const char* higherPowerSuffix, const String& gainText) const
    {
        const String numeratorLine = terms(numerator, firstPowerSuffix, higherPowerSuffix);
        const String denominatorLine = terms(denominator, firstPowerSuffix, higherPowerSuffix);
        const std::string prefixText(prefix);
        const String pad(std::string(prefixText.size(), ' '));
        String bar(std::string(
            static_cast<size_t>(std::max(numeratorLine.length(), denominatorLine.length())), '-'));
        if (!gainText.isNullOrEmpty())
            bar = bar + " Gain = " + gainText;
        return String("\n") + pad + numeratorLine + "\n" + String(prefixText) + bar + "\n" + pad +
               denominatorLine + "\n";
    }
};

} // namespace Pyravin
