#pragma once

#include "pyravin_dsp/polynomials/ComplexNumber.h"
#include "pyravin_dsp/polynomials/FixedOrderPolynomial.h"

namespace Pyravin
{

/** The analog numerator or denominator of one section, built from at most two roots: 1, (s - r) or
    (s - r1)(s - r2), coefficients from s^0 up. */
template <typename T>
struct FactorizerSectionPolynomials
{
    using Complex = ComplexNumber<T>;
    using SectionPolynomial = FixedOrderPolynomial<T, 2>;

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

    /** Number of coefficients up to the highest non-zero one (at least 1). */
    static int polynomialSize(const SectionPolynomial& polynomial) noexcept
    {
        return polynomial[2] != T(0) ? 3 : (polynomial[1] != T(0) ? 2 : 1);
    }
};

} // namespace Pyravin
