#pragma once

#include <algorithm>
#include <cstddef>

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

    virtual ~TFilterCoefficients()
    {
        delete[] analogA;
        delete[] analogB;
        delete[] digitalA;
        delete[] digitalB;
    }

    int order;
    T* analogA = nullptr;
    T* analogB = nullptr;
    T* digitalA = nullptr;
    T* digitalB = nullptr;
};

} // namespace Pyravin
